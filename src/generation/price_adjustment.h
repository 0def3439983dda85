// The price rule (settings/price_rule.h) applied to an offer record before its package row is built. Only
// the prices change; quantities, ids and every other byte of the texts stay as they are.
//
// Where the prices are:
// - Taobao Assistant 5.x: `retail_price` (the price column) and the first piece of every SKU entry of
//   `sku_props` ("price:quantity:outer id:properties;"). A SKU's properties may themselves hold ";"
//   ("pid:vid;pid:vid"), so an entry starts only at a piece with at least three ":".
// - Listing assistant: the price after ",," of every `price_ranges` entry ("lower,,price;"), the same
//   ranges where `features` repeats them (feature 4341) and the retail price there (feature 8021), and the
//   "price" and "retailPrice" of every `sku_array` entry, one- and two-level alike.
// A price that is not a number stays as it is (see settings::adjusted_price).
#pragma once

#include <string>
#include <string_view>

#include "generation/offer_record.h"
#include "generation/run_reporter.h"
#include "settings/options.h"
#include "settings/price_rule.h"
#include "settings/title_rule.h"

namespace quorvane::generation {

// Applies the rule to the record's prices for the format's fields. Does nothing when the rule is off.
// Returns how many prices stayed as they were because their result would pass 100,000,000 yuan.
int apply_price_rule(const settings::PriceRule& rule, settings::PackageFormat format, OfferRecord& record);

// The run's one log line about the rule, when it is on (nothing when it is off, so a run without the rule
// logs what it always did): "价格调整：乘以 F，再加 A 元，ROUNDING", with bands "价格调整：按价格区间
// 0.00-50.00 乘以 1.50 再加 0.00 元；200.00- 乘以 1.20 再加 -1.00 元，ROUNDING".
void log_price_rule(RunReporter& reporter, const settings::PriceRule& rule);

// The run's one log line about the title rules, when they are on (settings::title_rule_summary).
void log_title_rule(RunReporter& reporter, const settings::TitleRule& rule);

// The end of an offer's log line when the price rule left prices as they were because their result would
// pass 100,000,000 yuan: "N 个价格调整后超过 100000000 元，保持原价".
std::string too_large_prices_line(int prices);

// The pieces, for tests: each text with its prices adjusted (`too_large` as in adjust_price_text).
std::string adjust_price_ranges(const settings::PriceRule& rule, std::string_view ranges,
                                int* too_large = nullptr);
std::string adjust_sku_array(const settings::PriceRule& rule, std::string_view sku_array,
                             int* too_large = nullptr);
std::string adjust_sku_props(const settings::PriceRule& rule, std::string_view sku_props,
                             int* too_large = nullptr);

}  // namespace quorvane::generation
