// What the source watch found, written out: the totals, the report file (GBK CSV for spreadsheet
// programs) and the JSON of `quorvane-cli watch --json`. A "change" is every check but an unchanged one
// (a failed check is listed too, so the owner sees which offers could not be checked).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "history/source_watch.h"

namespace quorvane::history {

struct WatchTotals {
    int checked = 0;
    int price_changed = 0;
    int quantity_changed = 0;
    int title_changed = 0;
    int gone = 0;
    int failed = 0;
};
WatchTotals count_checks(const std::vector<OfferCheck>& checks);

// "货源检查：N 个宝贝，价格变化 A，库存变化 B，已下架 C，失败 D" (GBK, no line end).
std::string totals_line(const WatchTotals& totals);

// One change as a line for the terminal (GBK, no line end): offer id, state, old -> new, title.
std::string change_line(const OfferCheck& check);

// A cell of the CSV report: quoted, its quotes doubled; a cell that a spreadsheet would read as a
// formula (it begins with "=", "+", "-", "@", a tab or a carriage return) gets a leading "'" so that it
// shows as the text it is.
std::string csv_cell(std::string_view gbk);

// The report: a header row, then one row per change, CR LF line ends, GBK.
std::string report_csv(const std::vector<OfferCheck>& checks);

// {"checked": N, "price_changed": A, "quantity_changed": B, "gone": C, "failed": D, "changes": [...]},
// each change {"offer_id", "title", "state", "old", "new"} (UTF-8).
std::string report_json(const std::vector<OfferCheck>& checks);

// The checks as the history stores them, stamped `checked_at`.
std::vector<CheckRecord> check_records(const std::vector<OfferCheck>& checks, std::string_view checked_at);

}  // namespace quorvane::history
