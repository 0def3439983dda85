/*
 * Reads the price options from parsed command arguments and puts them into loaded options for one
 * run. parse_price_options comes first: it prints its own usage message on a bad value and returns
 * nothing, so the caller only has to stop. apply_price_override then writes the values that were
 * given into the Options it is handed. It switches the rule on and leaves one band for every
 * price.
 */
#include "cli/price_options.h"

#include <string>

namespace quorvane::cli {

// Either option may be missing. With neither given, the result holds no values and
// apply_price_override changes nothing.
std::optional<PriceOverride> parse_price_options(const Command& command, const CommandArguments& arguments) {
    PriceOverride result;
    if (const auto factor = arguments.value(kPriceFactorOption)) {
        result.factor = settings::parse_rule_factor(*factor);
        if (!result.factor) {
            // command_usage_error prints the message; its return value is dropped here, and the
            // empty optional tells the caller to stop.
            command_usage_error(command,
                                std::string(kPriceFactorOption) +
                                    " needs a number greater than 0 and at most 100 with at most four "
                                    "decimals");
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

void apply_price_override(const PriceOverride& override_values, settings::Options& options) {
    settings::PriceRule& rule = options.price_rule;
    // What the command line replaces no longer needs to read in the options file.
    const auto replace = [&](settings::OptionKey key) {
        rule.enabled = true;
        rule.bands.clear();  // one band for every price
        // The problems of the replaced key and of the bands are both removed, since neither value
        // is read from the file any more.
        settings::drop_problems(options.setting_problems, key);
        settings::drop_problems(options.setting_problems, settings::option_keys::kPriceBands);
    };
    if (override_values.factor) {
        rule.factor = *override_values.factor;
        replace(settings::option_keys::kPriceFactor);
    }
    if (override_values.addend) {
        rule.addend = *override_values.addend;
        replace(settings::option_keys::kPriceAdd);
    }
}

}  // namespace quorvane::cli
