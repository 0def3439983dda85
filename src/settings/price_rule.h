// The price rule of the settings page's group "价格调整": every price a package carries becomes
// price × factor + addend, rounded as chosen. It is off by default, and a package made with the rule off
// is byte for byte what it would be without the rule.
//
// Arithmetic is exact decimal arithmetic on scaled integers (no binary floating point), so 12.345 × 1
// rounds to 12.35 as on paper. Factor and addend hold at most four decimals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::settings {

// How an adjusted price is rounded. The numbers are the values stored in options.ini and, minus one, the
// items of the rounding combo box.
enum class PriceRounding : int {
    Cents = 1,      // 保留两位小数: half a cent and more rounds up
    WholeYuan = 2,  // 取整到元: half a yuan and more rounds up
    EndInNine = 3,  // 尾数改为 .9: the smallest price ending in .90 that is not below the price in cents
};

// Factor and addend in ten-thousandths (1.00 is 10000).
inline constexpr std::int64_t kPriceRuleUnit = 10000;

// The largest factor the rule takes (100.00), and the largest adjusted price it writes (100,000,000
// yuan, in cents): a price whose result would pass it stays as it was.
inline constexpr std::int64_t kMaximumFactor = 100 * kPriceRuleUnit;
inline constexpr std::int64_t kMaximumAdjustedCents = std::int64_t{100'000'000} * 100;

// A price band of the rule: prices from `low` (inclusive) to `high` (exclusive; none: without limit) take
// this factor and addend. Bounds, factor and addend are in ten-thousandths, as the rule's own numbers.
struct PriceBand {
    std::int64_t low = 0;
    std::optional<std::int64_t> high;
    std::int64_t factor = kPriceRuleUnit;
    std::int64_t addend = 0;

    friend bool operator==(const PriceBand&, const PriceBand&) = default;
};

inline constexpr std::size_t kMaximumPriceBands = 8;

struct PriceRule {
    bool enabled = false;
    std::int64_t factor = kPriceRuleUnit;  // greater than zero, at most kMaximumFactor
    std::int64_t addend = 0;               // yuan, may be negative
    PriceRounding rounding = PriceRounding::Cents;
    // When not empty, each price takes the factor and addend of the band it lies in (factor and addend
    // above are not used), and a price in no band stays as it is.
    std::vector<PriceBand> bands = {};

    friend bool operator==(const PriceRule&, const PriceRule&) = default;
};

// A factor or addend typed by the user or stored in options.ini: an optional "+" or "-", digits with an
// optional decimal point and at most four decimals, at most nine digits before the point; blanks around it
// are ignored. Nothing for any other text.
std::optional<std::int64_t> parse_rule_number(std::string_view text);

// A factor or addend as text with at least two decimals ("1.00", "-0.50", "1.2345").
std::string rule_number_text(std::int64_t value);

// A factor as the rule takes it: a rule number greater than zero and at most kMaximumFactor.
std::optional<std::int64_t> parse_rule_factor(std::string_view text);

// The bands of "[PRICE] bands=": "low-high:factor:add" separated by ";" (blanks around each piece
// ignored, an empty `high` for no limit, a trailing ";" allowed). Nothing when a band does not read, a
// factor is out of range, a band is empty (high not above low), two bands overlap or there are more than
// kMaximumPriceBands. An empty text gives no bands. The bands come back sorted by their low bound.
std::optional<std::vector<PriceBand>> parse_price_bands(std::string_view text);

// The bands as "[PRICE] bands=" stores them ("0-50:1.50:0.00;200-:1.20:-1.00").
std::string price_bands_text(const std::vector<PriceBand>& bands);

// The rounding of its stored number ("1" to "3"); nothing for any other text.
std::optional<PriceRounding> parse_rounding(std::string_view text);

// One price: the adjusted price with exactly two decimals, or nothing when `price` is not a plain
// decimal number (digits, at most one decimal point with digits after it, no sign, no blanks; at most
// twelve digits before the point and eight after), is zero, lies in no band (when the rule has bands) or
// would pass kMaximumAdjustedCents. Zero stays because the package writes "0.0000" for a price the offer
// does not have. A result below 0.01 becomes 0.01.
std::optional<std::string> adjusted_price(const PriceRule& rule, std::string_view price);

// True when the rule would take the price past kMaximumAdjustedCents (adjusted_price then gives nothing).
bool adjusted_price_too_large(const PriceRule& rule, std::string_view price);

// The price text after the rule: adjusted_price, or the text as it was. `too_large`, when given, counts
// the prices left as they were because their result would pass kMaximumAdjustedCents.
std::string adjust_price_text(const PriceRule& rule, std::string_view price, int* too_large = nullptr);

}  // namespace quorvane::settings
