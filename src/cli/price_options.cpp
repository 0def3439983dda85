#include "cli/price_options.h"

#include <string>

namespace quorvane::cli {

std::optional<PriceOverride> parse_price_options(const Command& command, const CommandArguments& arguments) {
    PriceOverride result;
    if (const auto factor = arguments.value(kPriceFactorOption)) {
        result.factor = settings::parse_rule_number(*factor);
        if (!result.factor || *result.factor <= 0) {
            command_usage_error(command, std::string(kPriceFactorOption) +
                                             " needs a number greater than 0 with at most four decimals");
            return std::nullopt;
        }
    }
    if (const auto addend = arguments.value(kPriceAddOption)) {
        result.addend = settings::parse_rule_number(*addend);
        if (!result.addend) {
            command_usage_error(command,
                                std::string(kPriceAddOption) + " needs a number (yuan, may be negative)");
            return std::nullopt;
        }
    }
    return result;
}

void apply_price_override(const PriceOverride& override_values, settings::PriceRule& rule) {
    if (override_values.factor) {
        rule.factor = *override_values.factor;
        rule.enabled = true;
    }
    if (override_values.addend) {
        rule.addend = *override_values.addend;
        rule.enabled = true;
    }
}

}  // namespace quorvane::cli
