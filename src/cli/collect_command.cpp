// `quorvane-cli collect`: collects offers into a list file, the way "添加到列表" does in the window.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_text.h"
#include "itemlist/list_file.h"
#include "itemlist/list_view.h"
#include "listing/add_to_list.h"
#include "listing/page_range.h"
#include "listing/sidebar.h"
#include "markup/headless_browser.h"

namespace quorvane::cli {
namespace {

namespace pr = ui::page_range;

constexpr std::string_view kValueOptions[] = {"--mode", "--pages", "--list"};

struct PageRange {
    std::string first;
    std::string last;
};

// How the page-range prompt is answered: from --pages, from the terminal, or not at all.
class RangeAnswer {
  public:
    explicit RangeAnswer(std::optional<PageRange> pages) : pages_(std::move(pages)) {}

    // The prompt's script: fills the boxes and confirms; `error` keeps why no range was accepted.
    void answer(ui::HeadlessSurface& surface) {
        if (pages_) {
            confirm(surface, pages_->first, pages_->last);
            if (surface.window_open(ui::windows::kPageRange)) {
                error_ = utf8(surface.read_text(pr::kMessage));
            }
            return;
        }
        const std::string explanation = utf8(surface.read_text(pr::kExplanation));
        if (!::isatty(STDIN_FILENO)) {
            error_ = explanation;
            return;
        }
        std::fprintf(stderr, "%s\n", explanation.c_str());
        while (surface.window_open(ui::windows::kPageRange)) {
            std::string first;
            std::string last;
            std::fprintf(stderr, "%s ", utf8(surface.read_text(pr::kFromCaption)).c_str());
            if (!std::getline(std::cin, first)) {
                break;
            }
            std::fprintf(stderr, "%s ", utf8(surface.read_text(pr::kToCaption)).c_str());
            if (!std::getline(std::cin, last)) {
                break;
            }
            confirm(surface, first, last);
            if (surface.window_open(ui::windows::kPageRange)) {
                std::fprintf(stderr, "%s\n", utf8(surface.read_text(pr::kMessage)).c_str());
            }
        }
        if (surface.window_open(ui::windows::kPageRange)) {
            error_ = explanation;
        }
    }

    const std::string& error() const { return error_; }

  private:
    static std::string utf8(std::string_view gbk) {
        return common::gbk_to_utf8(common::trim_whitespace(gbk));
    }
    static void confirm(ui::HeadlessSurface& surface, const std::string& first, const std::string& last) {
        surface.write_text(pr::kFirstPageBox, common::utf8_to_gbk(first));
        surface.write_text(pr::kLastPageBox, common::utf8_to_gbk(last));
        surface.click(pr::kConfirmButton);
    }

    std::optional<PageRange> pages_;
    std::string error_;
};

std::optional<PageRange> parse_pages(std::string_view text) {
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    return PageRange{std::string(text.substr(0, dash)), std::string(text.substr(dash + 1))};
}

int run_collect(CliSession& session, std::span<const std::string_view> arguments) {
    const Command& command = collect_command();
    std::string error;
    const auto parsed = parse_command_arguments(arguments, kValueOptions, {}, error);
    if (!parsed) {
        return command_usage_error(command, error);
    }
    const auto mode_name = parsed->value("--mode");
    const auto list_file = parsed->value("--list");
    if (!mode_name || !list_file) {
        return command_usage_error(command, "--mode and --list are required");
    }
    if (parsed->positional.size() != 1) {
        return command_usage_error(command, "give exactly one ADDRESS");
    }
    std::string mode;
    if (*mode_name == "single") {
        mode = listing::single_mode();
    } else if (*mode_name == "list") {
        mode = listing::list_mode();
    } else if (*mode_name == "shop") {
        mode = listing::shop_mode();
    } else {
        return command_usage_error(command, "--mode is single, list or shop");
    }
    std::optional<PageRange> pages;
    if (const auto text = parsed->value("--pages")) {
        pages = parse_pages(*text);
        if (!pages) {
            return command_usage_error(command, "--pages is FIRST-LAST, for example 6-20");
        }
    }

    if (const int code = session.open(); code != kExitOk) {
        return code;
    }
    ui::HeadlessSurface& surface = session.surface();
    app::AppState& state = session.state();
    const std::filesystem::path list_path(*list_file);
    std::error_code exists_error;
    if (std::filesystem::exists(list_path, exists_error)) {
        std::string bytes;
        if (!common::read_native_file(list_path, bytes)) {
            std::fprintf(stderr, "quorvane-cli collect: cannot read the list file '%s'\n",
                         list_file->c_str());
            return kExitFailure;
        }
        for (const itemlist::ItemRow& row : itemlist::parse_list_file(bytes)) {
            itemlist::add_item(surface, row);
        }
        itemlist::refresh_count(surface);
    }

    state.listing_mode = mode;
    surface.write_text(ui::main_window::kAddressBox, common::utf8_to_gbk(parsed->positional.front()));
    surface.set_click_handler(pr::kConfirmButton,
                              [&] { listing::confirm_page_range(surface, state.listing_plan); });
    RangeAnswer range_answer(pages);
    surface.on_window_opened(ui::windows::kPageRange,
                             [&range_answer](ui::HeadlessSurface& s) { range_answer.answer(s); });

    markup::HeadlessBrowser browser(session.transport(), surface);
    listing::add_to_list({surface, session.transport(), browser, session.settings(), state.listing_mode,
                          state.listing_plan, state.busy});
    if (!range_answer.error().empty()) {
        std::fprintf(stderr, "quorvane-cli collect: %s\n", range_answer.error().c_str());
        return kExitUsage;
    }
    if (!common::write_native_file_atomically(list_path,
                                              itemlist::format_list_file(itemlist::all_rows(surface)))) {
        std::fprintf(stderr, "quorvane-cli collect: cannot write the list file '%s'\n", list_file->c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

const Command& collect_command() {
    static const Command command{
        "collect",
        "collect offers into a list file: one offer, a shop's category or a whole shop (no credentials)",
        "Usage: quorvane-cli [--home DIR] collect --mode single|list|shop [--pages FIRST-LAST] --list FILE "
        "ADDRESS\n"
        "\n"
        "Loads FILE when it exists, adds the offers that ADDRESS leads to, prints every log line, and "
        "writes\n"
        "FILE back with all rows.\n"
        "\n"
        "  --mode single   ADDRESS is one offer's page\n"
        "  --mode list     ADDRESS is one category of a shop (its list pages are read)\n"
        "  --mode shop     ADDRESS is a shop (all its list pages are read)\n"
        "  --pages F-L     the pages to read when the shop or category has more than 35 (at most 36 pages);\n"
        "                  without it the range is asked on the terminal, or the command exits 2\n"
        "  --list FILE     the list file (GBK text, fields name||offer_id||price||address)\n"
        "\n"
        "Exit codes: 0 done (also when nothing was found: the log says why), 1 the list file cannot be read\n"
        "or written, 2 a usage error or a page range that was refused or not given.\n",
        run_collect,
    };
    return command;
}

}  // namespace quorvane::cli
