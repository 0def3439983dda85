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

namespace quorvane::generation {

// Applies the rule to the record's prices for the format's fields. Does nothing when the rule is off.
void apply_price_rule(const settings::PriceRule& rule, settings::PackageFormat format, OfferRecord& record);

// The run's one log line about the rule, when it is on (nothing when it is off, so a run without the rule
// logs what it always did): "价格调整：乘以 F，再加 A 元，ROUNDING".
void log_price_rule(RunReporter& reporter, const settings::PriceRule& rule);

// The pieces, for tests: each text with its prices adjusted.
std::string adjust_price_ranges(const settings::PriceRule& rule, std::string_view ranges);
std::string adjust_sku_array(const settings::PriceRule& rule, std::string_view sku_array);
std::string adjust_sku_props(const settings::PriceRule& rule, std::string_view sku_props);

}  // namespace quorvane::generation
