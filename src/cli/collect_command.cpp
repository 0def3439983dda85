// `quorvane-cli collect`: collects offers into a list file, the way "添加到列表" does in the window.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_text.h"
#include "history/copy_history.h"
#include "history/skip_copied.h"
#include "itemlist/item_list.h"
#include "itemlist/list_file.h"
#include "listing/add_to_list.h"
#include "listing/collection_reporter.h"
#include "listing/page_range.h"
#include "markup/headless_browser.h"
#include "settings/options_file.h"
#include "settings/settings.h"

namespace quorvane::cli {
namespace {

// Options that take the next word as their value. The only flag, --skip-copied, is listed in
// run_collect.
constexpr std::string_view kValueOptions[] = {"--mode", "--pages", "--list"};

// The --pages text split at its dash, each side kept as the UTF-8 text given, for apply_page_range
// to judge.
struct PageRange {
    std::string first;
    std::string last;
};

// A GBK text for the terminal: trimmed, in UTF-8.
std::string utf8(std::string_view gbk) {
    return common::gbk_to_utf8(common::trim_whitespace(gbk));
}

// The page-range prompt's own texts, as its window shows them (UTF-8, trimmed).
std::string prompt_text(std::string_view utf8_text) {
    // Goes through GBK and back so the prompt texts are trimmed and converted exactly as utf8()
    // handles listing's GBK messages.
    return utf8(common::utf8_to_gbk(utf8_text));
}

// The collection on the terminal: log lines on standard output, the page range from --pages or asked on
// the terminal; the button and the row counter have no place here.
class TerminalReporter : public listing::CollectionReporter {
  public:
    TerminalReporter(CliSession& session, std::optional<PageRange> pages)
        : session_(session), pages_(std::move(pages)) {}

    void log_line(std::string_view text) override { session_.log_line(text); }
    void rows_added(int) override {}
    void add_button_enabled(bool) override {}

    // `error` keeps why no range was accepted.
    bool ask_page_range(listing::ListingPlan& plan) override {
        // With --pages there is a single attempt. A refused range keeps the verdict's message in
        // error_, which run_collect turns into exit 2.
        if (pages_) {
            const listing::PageRangeVerdict verdict = confirm(plan, pages_->first, pages_->last);
            if (verdict != listing::PageRangeVerdict::Accepted) {
                error_ = utf8(listing::page_range_message(verdict));
                return false;
            }
            return true;
        }
        const std::string explanation = prompt_text(listing::kPageRangeExplanation);
        // With no terminal on standard input nobody can answer, so the explanation becomes the
        // error instead of waiting on a read.
        if (!::isatty(STDIN_FILENO)) {
            error_ = explanation;
            return false;
        }
        std::fprintf(stderr, "%s\n", explanation.c_str());
        // Prompts go to standard error, leaving standard output to the log lines. The loop repeats
        // until a range is accepted or input ends.
        while (true) {
            std::string first;
            std::string last;
            std::fprintf(stderr, "%s ", prompt_text(listing::kPageRangeFromCaption).c_str());
            // End of input or a read error at either prompt leaves the loop, and the explanation
            // becomes the error.
            if (!std::getline(std::cin, first)) {
                break;
            }
            std::fprintf(stderr, "%s ", prompt_text(listing::kPageRangeToCaption).c_str());
            if (!std::getline(std::cin, last)) {
                break;
            }
            const listing::PageRangeVerdict verdict = confirm(plan, first, last);
            if (verdict == listing::PageRangeVerdict::Accepted) {
                return true;
            }
            // A refused range prints its reason and the user is asked again.
            std::fprintf(stderr, "%s\n", utf8(listing::page_range_message(verdict)).c_str());
        }
        error_ = explanation;
        return false;
    }

    const std::string& error() const { return error_; }

  private:
    static listing::PageRangeVerdict confirm(listing::ListingPlan& plan, const std::string& first,
                                             const std::string& last) {
        // Both texts come from the terminal or the command line as UTF-8 and are converted to GBK
        // before apply_page_range sees them.
        return listing::apply_page_range(common::utf8_to_gbk(first), common::utf8_to_gbk(last), plan);
    }

    CliSession& session_;
    std::optional<PageRange> pages_;
    std::string error_;
};

std::optional<PageRange> parse_pages(std::string_view text) {
    // The search starts at index 1, so a leading dash is never the separator. "6-20" gives "6" and
    // "20". "-5" and "" find no dash and are refused. "6-" gives an empty last text, left for
    // apply_page_range to judge.
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    return PageRange{std::string(text.substr(0, dash)), std::string(text.substr(dash + 1))};
}

// "single", "list" or "shop"; nothing for any other name.
std::optional<listing::ListingMode> listing_mode_named(std::string_view name) {
    if (name == "single") {
        return listing::ListingMode::Single;
    }
    if (name == "list") {
        return listing::ListingMode::List;
    }
    if (name == "shop") {
        return listing::ListingMode::Shop;
    }
    return std::nullopt;
}

// The offers already copied, with --skip-copied or when the settings say so; nothing otherwise. A history
// that cannot be read is said on standard error and skips nothing it could not read.
std::optional<listing::SkipList> copied_offers_to_skip(CliSession& session, bool asked) {
    // The skip_copied setting is read straight from the options file in the run directory each
    // time this is called.
    if (!asked && !settings::read_options(settings::options_file_path(session.run_directory())).skip_copied) {
        return std::nullopt;
    }
    std::string history_error;
    std::optional<listing::SkipList> skip = history::copied_offers_skip_list(
        history::history_path(common::native_path(session.run_directory())), history_error);
    // A set history_error does not empty the result: the returned list, if there is one, is still
    // used to skip offers.
    if (!history_error.empty()) {
        std::fprintf(stderr, "quorvane-cli collect: the copy history cannot be read: %s\n",
                     common::gbk_to_utf8(history_error).c_str());
    }
    return skip;
}

// All arguments are checked before session.open(), so a usage error exits 2 without touching the
// run directory.
int run_collect(CliSession& session, std::span<const std::string_view> arguments) {
    const Command& command = collect_command();
    std::string error;
    // The only flag. Any other word starting with "--", apart from the three value options and a
    // bare "--", is a usage error.
    static constexpr std::string_view kFlags[] = {"--skip-copied"};
    const auto parsed = parse_command_arguments(arguments, kValueOptions, kFlags, error);
    if (!parsed) {
        return command_usage_error(command, error);
    }
    const auto mode_name = parsed->value("--mode");
    const auto list_file = parsed->value("--list");
    if (!mode_name || !list_file) {
        return command_usage_error(command, "--mode and --list are required");
    }
    // The one positional word is the ADDRESS. A "--" before it lets the address itself begin with
    // "--".
    if (parsed->positional.size() != 1) {
        return command_usage_error(command, "give exactly one ADDRESS");
    }
    const std::optional<listing::ListingMode> mode = listing_mode_named(*mode_name);
    if (!mode) {
        return command_usage_error(command, "--mode is single, list or shop");
    }
    std::optional<PageRange> pages;
    if (const auto text = parsed->value("--pages")) {
        pages = parse_pages(*text);
        if (!pages) {
            return command_usage_error(command, "--pages is FIRST-LAST, for example 6-20");
        }
    }

    // Only open(), not start(): collecting needs no credentials.
    if (const int code = session.open(); code != kExitOk) {
        return code;
    }
    app::AppState& state = session.state();
    itemlist::ItemList& items = state.items;
    const std::filesystem::path list_path(*list_file);
    std::error_code exists_error;
    // A missing file is not an error, and collecting starts from an empty list. The error_code
    // overload does not throw, and an error while checking counts as not existing.
    if (std::filesystem::exists(list_path, exists_error)) {
        const std::optional<std::string> bytes = common::read_native_file(list_path);
        if (!bytes) {
            std::fprintf(stderr, "quorvane-cli collect: cannot read the list file '%s'\n",
                         list_file->c_str());
            return kExitFailure;
        }
        // The file's rows go in before collecting. rows_before then marks where the newly found
        // rows begin.
        items.append(itemlist::parse_list_file(*bytes));
    }
    // For example, 4 rows from the file plus 3 found gives 7 rows; the first 4 are erased below,
    // leaving the 3 found.
    const std::size_t rows_before = static_cast<std::size_t>(items.row_count());

    state.listing_mode = *mode;
    TerminalReporter reporter(session, pages);
    markup::HeadlessBrowser browser(session.transport());
    std::optional<listing::SkipList> skip = copied_offers_to_skip(session, parsed->has_flag("--skip-copied"));
    // skip is passed as a pointer, nullptr when nothing is to be skipped. The listing plan and
    // busy flag are the session state's own.
    listing::add_to_list({reporter, items, session.transport(), browser, session.settings(),
                          state.listing_mode, common::utf8_to_gbk(parsed->positional.front()),
                          state.listing_plan, state.busy, skip ? &*skip : nullptr});
    // error_ is set only in ask_page_range, so a non-empty error means the page range was refused
    // or not given. The list file is then left unwritten.
    if (!reporter.error().empty()) {
        std::fprintf(stderr, "quorvane-cli collect: %s\n", reporter.error().c_str());
        return kExitUsage;
    }
    // The rows found are appended to the list file as it is now: rows that a generate took off it meanwhile
    // stay off.
    std::vector<itemlist::ItemRow> found = items.rows();
    // std::min keeps the erase in range if the list ends up holding fewer rows than it had before.
    found.erase(found.begin(),
                found.begin() + static_cast<std::ptrdiff_t>(std::min(rows_before, found.size())));
    // update_list_file hands the lambda the file's current rows and writes back what it returns.
    // For example, if the file now holds 2 rows and 3 were found, 5 rows are written, the found
    // ones last.
    if (!itemlist::update_list_file(list_path, [&](std::vector<itemlist::ItemRow> rows) {
            rows.insert(rows.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
            return rows;
        })) {
        std::fprintf(stderr, "quorvane-cli collect: cannot write the list file '%s'\n", list_file->c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

// Built once on the first call; all_commands() keeps its own copy.
const Command& collect_command() {
    static const Command command{
        "collect",
        "collect offers into a list file: one offer, a shop's category or a whole shop (no credentials)",
        "Usage: quorvane-cli [--home DIR] collect --mode single|list|shop [--pages FIRST-LAST] "
        "[--skip-copied]\n"
        "                    --list FILE ADDRESS\n"
        "\n"
        "Loads FILE when it exists, adds the offers that ADDRESS leads to, prints every log line, and "
        "appends\n"
        "the rows found to FILE as it is then (under its advisory lock, which generate also takes).\n"
        "\n"
        "  --mode single   ADDRESS is one offer's page\n"
        "  --mode list     ADDRESS is one category of a shop (its list pages are read)\n"
        "  --mode shop     ADDRESS is a shop (all its list pages are read)\n"
        "  --pages F-L     the pages to read when the shop or category has more than 35 (at most 36 pages);\n"
        "                  without it the range is asked on the terminal, or the command exits 2\n"
        "  --list FILE     the list file (GBK text, fields name||offer_id||price||address)\n"
        "  --skip-copied   leave offers the copy history holds off the list (as [HISTORY] skip_copied=真\n"
        "                  in the settings does) and log how many were left off\n"
        "\n"
        "Exit codes: 0 done (also when nothing was found: the log says why), 1 the list file cannot be read\n"
        "or written, 2 a usage error or a page range that was refused or not given.\n",
        run_collect,
    };
    return command;
}

}  // namespace quorvane::cli
