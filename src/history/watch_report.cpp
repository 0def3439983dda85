/*
 * Turns a run's offer checks into its outputs: counts per state, a summary line and one terminal
 * line per change, a GBK CSV report, a UTF-8 JSON report, and the records the history stores. The
 * reports list only checks whose state is not Unchanged, in the order given. The totals and the
 * stored records cover every check.
 */
#include "history/watch_report.h"

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "common/json_text.h"

namespace quorvane::history {

using namespace common::literals;

namespace {

bool is_change(const OfferCheck& check) {
    return check.state != CheckState::Unchanged;
}

}  // namespace

WatchTotals count_checks(const std::vector<OfferCheck>& checks) {
    WatchTotals totals;
    // Every check counts as checked, whatever its state; each other counter takes only its own
    // state, so an unchanged check adds to none of them.
    totals.checked = static_cast<int>(checks.size());
    for (const OfferCheck& check : checks) {
        totals.price_changed += check.state == CheckState::Price ? 1 : 0;
        totals.quantity_changed += check.state == CheckState::Quantity ? 1 : 0;
        totals.title_changed += check.state == CheckState::Title ? 1 : 0;
        totals.gone += check.state == CheckState::Gone ? 1 : 0;
        totals.failed += check.state == CheckState::Failed ? 1 : 0;
    }
    return totals;
}

std::string totals_line(const WatchTotals& totals) {
    return "货源检查："_gbk + std::to_string(totals.checked) + " 个宝贝，价格变化 "_gbk +
           std::to_string(totals.price_changed) + "，库存变化 "_gbk +
           std::to_string(totals.quantity_changed) + "，已下架 "_gbk + std::to_string(totals.gone) +
           "，失败 "_gbk + std::to_string(totals.failed);
}

std::string change_line(const OfferCheck& check) {
    std::string line = check.record.offer.offer_id + "  " + std::string(state_word(check.state));
    // The old -> new part is left out only when both values are empty.
    if (!check.old_value().empty() || !check.new_value().empty()) {
        line += "  " + check.old_value() + " -> " + check.new_value();
    }
    if (check.state == CheckState::Title) {
        // For a title change the new title comes from the check itself, and the old one from the
        // stored offer.
        return line + "  " + check.record.offer.title + " -> " + check.title;
    }
    return line + "  " + check.record.offer.title;
}

std::string csv_cell(std::string_view gbk) {
    std::string cell = "\"";
    // Only the first byte is tested; e.g. =1+1 becomes "'=1+1", and a"b becomes "a""b".
    if (!gbk.empty() && std::string_view("=+-@\t\r").find(gbk.front()) != std::string_view::npos) {
        cell += '\'';
    }
    for (const char c : gbk) {
        cell += c;
        if (c == '"') {
            cell += '"';
        }
    }
    return cell + "\"";
}

std::string report_csv(const std::vector<OfferCheck>& checks) {
    std::string out = "宝贝ID,标题,状态,原值,新值,店铺,宝贝地址,复制时间\r\n"_gbk;
    for (const OfferCheck& check : checks) {
        if (!is_change(check)) {
            continue;
        }
        const generation::CopiedOffer& offer = check.record.offer;
        // Seven cells, each followed by a comma, then the copy time closes the row: eight cells,
        // matching the header's eight names.
        for (const std::string& cell : {offer.offer_id, offer.title, std::string(state_word(check.state)),
                                        check.old_value(), check.new_value(), offer.shop, offer.address}) {
            out += csv_cell(cell) + ",";
        }
        out += csv_cell(check.record.copied_at) + "\r\n";
    }
    return out;
}

std::string report_json(const std::vector<OfferCheck>& checks) {
    const WatchTotals totals = count_checks(checks);
    // Texts are held as GBK, so each is converted to UTF-8 before being quoted as a JSON string.
    const auto json = [](std::string_view gbk) { return common::json_string(common::gbk_to_utf8(gbk)); };
    std::string out = "{\"checked\": " + std::to_string(totals.checked) +
                      ", \"price_changed\": " + std::to_string(totals.price_changed) +
                      ", \"quantity_changed\": " + std::to_string(totals.quantity_changed) +
                      ", \"gone\": " + std::to_string(totals.gone) +
                      ", \"failed\": " + std::to_string(totals.failed) + ", \"changes\": [";
    bool first = true;
    for (const OfferCheck& check : checks) {
        if (!is_change(check)) {
            continue;
        }
        // first stays true until a change is written, which puts a comma before every entry except
        // the first.
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += "{\"offer_id\": " + json(check.record.offer.offer_id) +
               ", \"title\": " + json(check.record.offer.title) + ", \"state\": \"" +
               std::string(state_word(check.state)) + "\", \"old\": " + json(check.old_value()) +
               ", \"new\": " + json(check.new_value()) + "}";
    }
    // With no changes the array closes on the same line, as "changes": []}; otherwise each entry
    // sits on its own indented line and the ] starts a new line.
    return out + (first ? "]}\n" : "\n]}\n");
}

std::vector<CheckRecord> check_records(const std::vector<OfferCheck>& checks, std::string_view checked_at) {
    std::vector<CheckRecord> records;
    records.reserve(checks.size());
    for (const OfferCheck& check : checks) {
        // Unchanged checks are stored too, all stamped with the same checked_at.
        records.push_back({check.record.offer.offer_id, std::string(checked_at), check.price, check.quantity,
                           std::string(state_word(check.state))});
    }
    return records;
}

}  // namespace quorvane::history
