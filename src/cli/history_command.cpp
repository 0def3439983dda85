// `quorvane-cli history`: the copy history's records, newest first, as text or JSON.
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"
#include "common/files.h"
#include "common/json_text.h"
#include "history/copy_history.h"

namespace quorvane::cli {
namespace {

// Writes the bytes as they are, with no conversion, no added newline and no flush; callers pass
// text already turned into UTF-8.
void write_utf8(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// One record as one line: time, offer id, written price (and the source price when the rule changed it),
// quantity, shop, title, package.
std::string text_line(const history::HistoryRecord& record) {
    const generation::CopiedOffer& offer = record.offer;
    std::string price = offer.written_price;
    // The comparison is on text. Written "13.00" from source "12.50" prints "13.00 (12.50)", and
    // equal strings print just one price. "12.5" against "12.50" would still count as changed.
    if (offer.source_price != offer.written_price) {
        price += " (" + offer.source_price + ")";
    }
    // The fields are joined in the history's GBK text and converted to UTF-8 once. The trailing
    // newline is added after the conversion.
    return common::gbk_to_utf8(record.copied_at + "  " + offer.offer_id + "  " + price + "  " +
                               offer.quantity + "  " + offer.shop + "  " + offer.title + "  " +
                               record.package) +
           "\n";
}

// Builds one JSON object with eight fields in a fixed order. Each value is converted from GBK to
// UTF-8 and then quoted and escaped by json_string.
std::string json_object(const history::HistoryRecord& record) {
    const generation::CopiedOffer& offer = record.offer;
    // The field name is written between quotes without escaping, so only the literal ASCII names
    // below are passed.
    const auto field = [](std::string_view name, std::string_view gbk) {
        return "\"" + std::string(name) + "\": " + common::json_string(common::gbk_to_utf8(gbk));
    };
    return "{" + field("offer_id", offer.offer_id) + ", " + field("title", offer.title) + ", " +
           field("source_price", offer.source_price) + ", " + field("written_price", offer.written_price) +
           ", " + field("quantity", offer.quantity) + ", " + field("shop", offer.shop) + ", " +
           field("package", record.package) + ", " + field("copied_at", record.copied_at) + "}";
}

// Parses the options and checks `--since` before opening the session. It then reads the history
// and prints text or JSON. The result is kExitUsage, the session's own code, kExitFailure or
// kExitOk.
int run_history(CliSession& session, std::span<const std::string_view> arguments) {
    const Command& self = history_command();
    static constexpr std::string_view kValues[] = {"--search", "--since"};
    static constexpr std::string_view kFlags[] = {"--json"};
    // exit_code is handed to parse_options_only to fill in, and it is returned as it stands when
    // no options come back.
    int exit_code = kExitUsage;
    const auto parsed = parse_options_only(self, arguments, kValues, kFlags, exit_code);
    if (!parsed) {
        return exit_code;
    }
    history::HistoryQuery query;
    // The search text becomes GBK so it can be matched against the stored GBK records. A missing
    // `--search` becomes an empty string.
    query.search = common::utf8_to_gbk(parsed->value("--search").value_or(""));
    query.since = parsed->value("--since").value_or("");
    // An empty `--since` means no lower bound. Any other value must pass is_day_text, so a bad day
    // fails before the run directory is touched.
    if (!query.since.empty() && !history::is_day_text(query.since)) {
        return command_usage_error(self, "--since is a day YYYY-MM-DD, for example 2026-03-01");
    }
    // A code other than kExitOk from open is returned unchanged, and nothing is printed on stdout.
    if (const int code = session.open(); code != kExitOk) {
        return code;
    }
    std::string error;
    std::optional<history::CopyHistory> database = history::CopyHistory::open(
        history::history_path(common::native_path(session.run_directory())), error);
    // One empty optional covers two failures: a failed open leaves database empty, and a failed
    // query makes records() return nothing. The message then comes from the open's error text or
    // from the database's own.
    const auto records = database ? database->records(query) : std::nullopt;
    if (!records) {
        std::fprintf(stderr, "quorvane-cli history: the copy history cannot be read: %s\n",
                     common::gbk_to_utf8(database ? database->error() : error).c_str());
        return kExitFailure;
    }
    if (parsed->has_flag("--json")) {
        // The array is built whole before it is written. No records print "[]". Otherwise each
        // object starts a new line indented by two spaces, a comma ends each line before the next,
        // and "]" stands on its own line.
        std::string out = "[";
        for (std::size_t i = 0; i < records->size(); ++i) {
            out += (i == 0 ? "\n  " : ",\n  ") + json_object((*records)[i]);
        }
        write_utf8(out + (records->empty() ? "]\n" : "\n]\n"));
    } else {
        // In text mode an empty history prints nothing at all.
        for (const history::HistoryRecord& record : *records) {
            write_utf8(text_line(record));
        }
    }
    return kExitOk;
}

}  // namespace

// The function-local static is built on the first call, and the same object is returned every
// time.
const Command& history_command() {
    static const Command command{
        "history",
        "list the offers copied into packages, newest first (the copy history)",
        "Usage: quorvane-cli [--home DIR] history [--json] [--search TEXT] [--since YYYY-MM-DD]\n"
        "\n"
        "Prints the copy history of the run directory (data/history.sqlite): every offer that reached a\n"
        "package, newest first, one line each: time, offer id, price written (the offer's own price in\n"
        "brackets when the price rule changed it), quantity, shop, title and package.\n"
        "\n"
        "  --json          an array of objects with offer_id, title, source_price, written_price,\n"
        "                  quantity, shop, package and copied_at\n"
        "  --search TEXT   only offers whose title or offer id holds TEXT\n"
        "  --since DAY     only offers copied on DAY (YYYY-MM-DD) or later\n"
        "\n"
        "Exit codes: 0 done, 1 the history cannot be read, 2 a usage error.\n",
        run_history,
    };
    return command;
}

}  // namespace quorvane::cli
