#include "settings/options_file.h"

#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/profile_file.h"

namespace quorvane::settings {

using namespace common::literals;

OptionValues read_options(std::string_view options_path) {
    // A missing file reads as empty: every option takes its default.
    const std::string text = common::read_file(options_path).value_or("");
    auto value = [&](OptionKey key) { return read_profile_string(text, key.section, key.name); };

    OptionValues values;
    values.download_description_pictures = value(option_keys::kDownloadPictures) == "真"_gbk;
    values.picture_space_only = value(option_keys::kPictureSpaceOnly) == "真"_gbk;
    values.fast_pictures = value(option_keys::kFastPictures) == "真"_gbk;

    const std::string fall = value(option_keys::kPictureFailure);
    values.picture_failure_mode = fall.empty() || fall == "3" ? PictureFailureMode::DownloadAgainThenDelete
                                  : fall == "1"               ? PictureFailureMode::KeepAddress
                                  : fall == "2"               ? PictureFailureMode::DeleteAddress
                                                              : PictureFailureMode::Unset;

    const std::string links = value(option_keys::kLinkHandling);
    if (links == "1") {
        values.link_button = LinkHandling::Keep;
    } else if (links.empty() || links == "2") {
        values.link_button = LinkHandling::Remove;
    } else if (links == "3") {
        values.link_button = LinkHandling::Replace;
    } else {
        values.link_button = std::nullopt;
    }
    values.link_replacement = value(option_keys::kLinkReplacement);

    values.package_format = value(option_keys::kPackageFormat) == "4" ? PackageFormat::ListingAssistant
                                                                      : PackageFormat::TaobaoAssistant5;

    PriceRule& rule = values.price_rule;
    rule.enabled = value(option_keys::kPriceAdjust) == "真"_gbk;
    if (const auto factor = parse_rule_number(value(option_keys::kPriceFactor)); factor && *factor > 0) {
        rule.factor = *factor;
    }
    if (const auto addend = parse_rule_number(value(option_keys::kPriceAdd))) {
        rule.addend = *addend;
    }
    if (const auto rounding = parse_rounding(value(option_keys::kPriceRound))) {
        rule.rounding = *rounding;
    }
    return values;
}

void apply_options(const OptionValues& values, Options& options) {
    options.download_description_pictures = values.download_description_pictures;
    options.picture_space_only = values.picture_space_only;
    options.fast_pictures = values.fast_pictures;
    if (values.picture_failure_mode != PictureFailureMode::Unset) {
        options.picture_failure_mode = values.picture_failure_mode;
    }
    options.link_handling = values.link_handling();
    options.set_link_replacement(values.link_replacement);
    options.package_format = values.package_format;
    options.price_rule = values.price_rule;
}

}  // namespace quorvane::settings
