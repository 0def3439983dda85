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

struct PriceRule {
    bool enabled = false;
    std::int64_t factor = kPriceRuleUnit;  // greater than zero
    std::int64_t addend = 0;               // yuan, may be negative
    PriceRounding rounding = PriceRounding::Cents;

    friend bool operator==(const PriceRule&, const PriceRule&) = default;
};

// A factor or addend typed by the user or stored in options.ini: an optional "+" or "-", digits with an
// optional decimal point and at most four decimals, at most nine digits before the point; blanks around it
// are ignored. Nothing for any other text.
std::optional<std::int64_t> parse_rule_number(std::string_view text);

// A factor or addend as text with at least two decimals ("1.00", "-0.50", "1.2345").
std::string rule_number_text(std::int64_t value);

// The rounding of its stored number ("1" to "3"); nothing for any other text.
std::optional<PriceRounding> parse_rounding(std::string_view text);

// One price: the adjusted price with exactly two decimals, or nothing when `price` is not a plain
// decimal number (digits, at most one decimal point with digits after it, no sign, no blanks; at most
// twelve digits before the point and eight after) or is zero. Zero stays because the package writes
// "0.0000" for a price the offer does not have. A result below 0.01 becomes 0.01.
std::optional<std::string> adjusted_price(const PriceRule& rule, std::string_view price);

// The price text after the rule: adjusted_price, or the text as it was.
std::string adjust_price_text(const PriceRule& rule, std::string_view price);

}  // namespace quorvane::settings
