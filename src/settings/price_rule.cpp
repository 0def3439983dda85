/*
 * Parses and prints the rule's numbers and bands, and applies the rule to one price, all as scaled
 * integers widened to 128 bits. Rule numbers travel as ten-thousandths. adjust reads the price
 * into its digits and decimal count, then takes the factor and addend from the matching band or
 * from the rule. It computes the exact result, rounds it to cents, applies the chosen rounding and
 * checks the cap. adjusted_price, adjusted_price_too_large and adjust_price_text each call adjust
 * and differ only in what they make of its outcome.
 */
#include "settings/price_rule.h"

#include <algorithm>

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
    // Every digit of both parts goes into one integer: "12.34" gives 1234 with 2 decimals, so the
    // value is digits / 10^decimals.
    Wide digits = 0;
    int decimals = 0;
};

std::optional<Decimal> parse_unsigned(std::string_view text, std::size_t max_whole,
                                      std::size_t max_decimals) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Rejects "" and ".5" (no whole part), "12." (a point with nothing after it) and too many
    // digits; a second point stays in the fraction and fails the digit test below.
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
    // Adds half the divisor to the magnitude before truncating: 1235 / 10 gives 124 and -1235 / 10
    // gives -124.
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
    // Scales to ten-thousandths by the missing decimals: "1.5" is 15 with one decimal, times 10^3,
    // which gives 15000. Nine whole digits and four decimals keep the result far inside 64 bits.
    const auto scaled = static_cast<std::int64_t>(number->digits * power_of_ten(4 - number->decimals));
    return negative ? -scaled : scaled;
}

std::string rule_number_text(std::int64_t value) {
    const std::int64_t magnitude = value < 0 ? -value : value;
    std::string decimals = std::to_string(magnitude % kPriceRuleUnit);
    // Pads the remainder to four digits, then drops trailing zeros down to two: 15000 gives
    // "5000", then "50", so "1.50"; 12345 keeps "2345", so "1.2345"; -5000 gives "-0.50".
    decimals.insert(0, 4 - decimals.size(), '0');
    while (decimals.size() > 2 && decimals.back() == '0') {
        decimals.pop_back();
    }
    return (value < 0 ? "-" : "") + std::to_string(magnitude / kPriceRuleUnit) + "." + decimals;
}

std::optional<PriceRounding> parse_rounding(std::string_view text) {
    return choice_of_code(kPriceRoundingChoices, text);
}

namespace {

enum class Outcome { Adjusted, Unchanged, TooLarge };

struct Adjustment {
    Outcome outcome = Outcome::Unchanged;
    Wide cents = 0;
};

// The band the price (digits with `decimals` decimals) lies in, or null.
const PriceBand* band_of(const std::vector<PriceBand>& bands, const Decimal& price) {
    // Compared in units of 10^-12 yuan: the price has at most eight decimals, the bounds four.
    const Wide value = price.digits * power_of_ten(12 - price.decimals);
    for (const PriceBand& band : bands) {
        const Wide low = Wide{band.low} * power_of_ten(8);
        // Low is inclusive and high exclusive, so with bands 0-50 and 50- a price of exactly 50
        // lands in the second; the first band that matches wins.
        if (value >= low && (!band.high || value < Wide{*band.high} * power_of_ten(8))) {
            return &band;
        }
    }
    return nullptr;
}

Adjustment adjust(const PriceRule& rule, std::string_view price) {
    const auto number = parse_unsigned(price, 12, 8);
    // Zero comes back unchanged rather than raised to the 0.01 floor.
    if (!number || number->digits == 0) {
        return {};
    }
    std::int64_t factor = rule.factor;
    std::int64_t addend = rule.addend;
    // With bands, a price outside all of them keeps its text instead of falling back to the rule's
    // own factor.
    if (!rule.bands.empty()) {
        const PriceBand* band = band_of(rule.bands, *number);
        if (band == nullptr) {
            return {};
        }
        factor = band->factor;
        addend = band->addend;
    }
    // price × factor + addend, exactly, in units of 10^-(decimals + 4) yuan. At most 10^20 × 10^13 plus
    // 10^13 × 10^8: far inside 128 bits.
    const int scale = number->decimals + 4;
    // Example: "12.345" × 1.0000 + 0.5000 gives digits 12345 and scale 7, so the value is 12345 ×
    // 10000 + 5000 × 10^3 = 128450000; dividing by 10^5 rounds 1284.5 to 1285 cents, 12.85.
    const Wide value = number->digits * factor + Wide{addend} * power_of_ten(number->decimals);
    Wide cents = divide_rounded(value, power_of_ten(scale - 2));
    // A negative addend can drive the result below one cent; it becomes 0.01 before any rounding
    // mode runs.
    if (cents < 1) {
        return {Outcome::Adjusted, 1};  // the floor, whatever the rounding
    }
    switch (rule.rounding) {
        case PriceRounding::Cents:
            break;
        case PriceRounding::WholeYuan:
            // From the exact value: rounding to cents first would turn 12.495 into 13.
            cents = divide_rounded(value, power_of_ten(scale)) * 100;
            break;
        case PriceRounding::EndInNine:
            // Rounds up to the next .90: 1234 cents gives (1234 - 90 + 99) / 100 × 100 + 90 =
            // 1290, 1290 stays, 1291 becomes 1390; anything up to 90 becomes 90.
            cents = cents <= 90 ? 90 : (cents - 90 + 99) / 100 * 100 + 90;
            break;
    }
    if (cents > kMaximumAdjustedCents) {
        return {Outcome::TooLarge, 0};
    }
    // Whole-yuan rounding of a result under 0.50 gives 0, which the floor raises to 0.01 here.
    return {Outcome::Adjusted, cents < 1 ? 1 : cents};
}

}  // namespace

std::optional<std::int64_t> parse_rule_factor(std::string_view text) {
    const auto factor = parse_rule_number(text);
    if (!factor || *factor <= 0 || *factor > kMaximumFactor) {
        return std::nullopt;
    }
    return factor;
}

std::optional<std::vector<PriceBand>> parse_price_bands(std::string_view text) {
    std::vector<PriceBand> bands;
    for (const std::string& piece : common::split_text(text, ";")) {
        const std::string band_text = common::trim_blanks(piece);
        if (band_text.empty()) {
            continue;  // a trailing ";" or an empty text
        }
        const std::vector<std::string> parts = common::split_text(band_text, ":");
        if (parts.size() != 3) {
            return std::nullopt;
        }
        const std::size_t dash = parts[0].find('-');
        if (dash == std::string::npos) {
            return std::nullopt;
        }
        PriceBand band;
        const auto low = parse_rule_number(std::string_view(parts[0]).substr(0, dash));
        const std::string high_text = common::trim_blanks(std::string_view(parts[0]).substr(dash + 1));
        const auto factor = parse_rule_factor(parts[1]);
        const auto addend = parse_rule_number(parts[2]);
        if (!low || *low < 0 || !factor || !addend) {
            return std::nullopt;
        }
        band.low = *low;
        if (!high_text.empty()) {
            band.high = parse_rule_number(high_text);
            if (!band.high || *band.high <= band.low) {
                return std::nullopt;
            }
        }
        band.factor = *factor;
        band.addend = *addend;
        bands.push_back(band);
    }
    if (bands.size() > kMaximumPriceBands) {
        return std::nullopt;
    }
    std::sort(bands.begin(), bands.end(),
              [](const PriceBand& a, const PriceBand& b) { return a.low < b.low; });
    // After sorting, each band but the last needs a high no greater than the next low; an
    // open-ended band anywhere but last, or two bands with the same low, fails here.
    for (std::size_t i = 1; i < bands.size(); ++i) {
        if (!bands[i - 1].high || *bands[i - 1].high > bands[i].low) {
            return std::nullopt;  // overlaps the band after it
        }
    }
    return bands;
}

std::string price_bands_text(const std::vector<PriceBand>& bands) {
    std::string text;
    for (const PriceBand& band : bands) {
        if (!text.empty()) {
            text += ';';
        }
        text += rule_number_text(band.low) + "-" + (band.high ? rule_number_text(*band.high) : "") + ":" +
                rule_number_text(band.factor) + ":" + rule_number_text(band.addend);
    }
    return text;
}

std::optional<std::string> adjusted_price(const PriceRule& rule, std::string_view price) {
    const Adjustment result = adjust(rule, price);
    if (result.outcome != Outcome::Adjusted) {
        return std::nullopt;
    }
    return cents_text(result.cents);
}

bool adjusted_price_too_large(const PriceRule& rule, std::string_view price) {
    return adjust(rule, price).outcome == Outcome::TooLarge;
}

std::string adjust_price_text(const PriceRule& rule, std::string_view price, int* too_large) {
    const Adjustment result = adjust(rule, price);
    // Only TooLarge is counted; a price that is unreadable, zero or in no band comes back as given
    // without counting.
    if (result.outcome == Outcome::TooLarge && too_large != nullptr) {
        ++*too_large;
    }
    return result.outcome == Outcome::Adjusted ? cents_text(result.cents) : std::string(price);
}

}  // namespace quorvane::settings
