#include "settings/price_rule.h"

#include "common/gbk_text.h"
#include "settings/option_choices.h"

namespace quorvane::settings {

namespace {

using Wide = __int128;

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An unsigned decimal "digits[.digits]" as its digits and its count of decimals, within the limits.
struct Decimal {
    Wide digits = 0;
    int decimals = 0;
};

std::optional<Decimal> parse_unsigned(std::string_view text, std::size_t max_whole,
                                      std::size_t max_decimals) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() || whole.size() > max_whole || fraction.size() > max_decimals ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    Decimal result;
    for (const std::string_view part : {whole, fraction}) {
        for (const char c : part) {
            if (!is_digit(c)) {
                return std::nullopt;
            }
            result.digits = result.digits * 10 + (c - '0');
        }
    }
    result.decimals = static_cast<int>(fraction.size());
    return result;
}

Wide power_of_ten(int exponent) {
    Wide value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= 10;
    }
    return value;
}

// value / divisor rounded half away from zero (divisor > 0).
Wide divide_rounded(Wide value, Wide divisor) {
    const Wide half = divisor / 2;
    return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

std::string cents_text(Wide cents) {
    const auto whole = static_cast<std::int64_t>(cents / 100);
    const auto rest = static_cast<int>(cents % 100);
    return std::to_string(whole) + (rest < 10 ? ".0" : ".") + std::to_string(rest);
}

}  // namespace

std::optional<std::int64_t> parse_rule_number(std::string_view text) {
    std::string trimmed = common::trim_blanks(text);
    std::string_view body = trimmed;
    bool negative = false;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const auto number = parse_unsigned(body, 9, 4);
    if (!number) {
        return std::nullopt;
    }
    const auto scaled = static_cast<std::int64_t>(number->digits * power_of_ten(4 - number->decimals));
    return negative ? -scaled : scaled;
}

std::string rule_number_text(std::int64_t value) {
    const std::int64_t magnitude = value < 0 ? -value : value;
    std::string decimals = std::to_string(magnitude % kPriceRuleUnit);
    decimals.insert(0, 4 - decimals.size(), '0');
    while (decimals.size() > 2 && decimals.back() == '0') {
        decimals.pop_back();
    }
    return (value < 0 ? "-" : "") + std::to_string(magnitude / kPriceRuleUnit) + "." + decimals;
}

std::optional<PriceRounding> parse_rounding(std::string_view text) {
    return choice_of_code(kPriceRoundingChoices, text);
}

std::optional<std::string> adjusted_price(const PriceRule& rule, std::string_view price) {
    const auto number = parse_unsigned(price, 12, 8);
    if (!number || number->digits == 0) {
        return std::nullopt;
    }
    // price × factor + addend, exactly, in units of 10^-(decimals + 4) yuan.
    const int scale = number->decimals + 4;
    const Wide value = number->digits * rule.factor + Wide{rule.addend} * power_of_ten(number->decimals);
    Wide cents = divide_rounded(value, power_of_ten(scale - 2));
    if (cents < 1) {
        return "0.01";  // the floor, whatever the rounding
    }
    switch (rule.rounding) {
        case PriceRounding::Cents:
            break;
        case PriceRounding::WholeYuan:
            // From the exact value: rounding to cents first would turn 12.495 into 13.
            cents = divide_rounded(value, power_of_ten(scale)) * 100;
            break;
        case PriceRounding::EndInNine:
            cents = cents <= 90 ? 90 : (cents - 90 + 99) / 100 * 100 + 90;
            break;
    }
    return cents_text(cents < 1 ? 1 : cents);
}

std::string adjust_price_text(const PriceRule& rule, std::string_view price) {
    auto adjusted = adjusted_price(rule, price);
    return adjusted ? std::move(*adjusted) : std::string(price);
}

}  // namespace quorvane::settings
