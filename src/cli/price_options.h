// The price-rule options of `quorvane-cli generate`: `--price-factor F` and `--price-add A` replace the
// run directory's 乘以 and 再加 for one run and switch the rule on, as one band for every price (saved bands
// are not used); the rounding stays the saved one.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/command.h"
#include "settings/options_file.h"

namespace quorvane::cli {

inline constexpr std::string_view kPriceFactorOption = "--price-factor";
inline constexpr std::string_view kPriceAddOption = "--price-add";

struct PriceOverride {
    std::optional<std::int64_t> factor;  // ten-thousandths, greater than zero
    std::optional<std::int64_t> addend;
};

// The options' values; nothing after a usage message (a factor that is not a number greater than zero,
// an addend that is not a number).
std::optional<PriceOverride> parse_price_options(const Command& command, const CommandArguments& arguments);

// Puts the given values into the options' price rule and switches it on when any was given; the rule's
// bands are dropped, and so are the problems of the options file's values that were replaced.
void apply_price_override(const PriceOverride& override_values, settings::Options& options);

}  // namespace quorvane::cli
