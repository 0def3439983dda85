/*
 * Reads options.ini into an OptionValues and copies those values into the shared Options.
 * read_options reads the whole file once, with an empty text when the file is missing, and looks
 * up every key in that text through one lambda. A box is on only when its stored text is 真. The
 * two rule readers first read the rule's on switch, then its values through read_rule_value, which
 * records a problem for a value that does not read only while the rule is on. apply_options then
 * copies the values into Options.
 */
#include "settings/options_file.h"

#include <algorithm>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/option_choices.h"
#include "settings/profile_file.h"
#include "settings/title_files.h"

namespace quorvane::settings {

using namespace common::literals;

namespace {

// Reads one value of a rule: nothing read leaves `target` as it is; a value that is there and does not read
// is a problem when the rule is on.
template <typename Value, typename Parse>
void read_rule_value(const std::string& text, OptionKey key, bool rule_on, std::string_view rule_name,
                     Value& target, Parse parse, std::vector<SettingProblem>& problems) {
    // A value of blanks only counts as nothing read, so "factor= " keeps the rule's default
    // instead of becoming a problem.
    if (common::trim_blanks(text).empty()) {
        return;
    }
    // With adjust=真, PRICE factor=1,3 fails to parse and adds "价格调整设置有误：factor=1,3". With the rule
    // off, the same value is passed over silently and the default stays.
    if (auto parsed = parse(text)) {
        target = std::move(*parsed);
    } else if (rule_on) {
        problems.push_back(
            {key, std::string(rule_name) + "设置有误："_gbk + std::string(key.name) + "=" + text});
    }
}

template <typename Lookup>
void read_price_rule(Lookup value, OptionValues& values) {
    PriceRule& rule = values.price_rule;
    // enabled must be set before the values are read, because the read lambda passes rule.enabled
    // to decide whether a bad value is a problem.
    rule.enabled = value(option_keys::kPriceAdjust) == "真"_gbk;
    const std::string& name = "价格调整"_gbk;
    auto read = [&](OptionKey key, auto& target, auto parse) {
        read_rule_value(value(key), key, rule.enabled, name, target, parse, values.problems);
    };
    read(option_keys::kPriceFactor, rule.factor, parse_rule_factor);
    read(option_keys::kPriceAdd, rule.addend, parse_rule_number);
    read(option_keys::kPriceRound, rule.rounding, parse_rounding);
    read(option_keys::kPriceBands, rule.bands, parse_price_bands);
}

std::optional<int> parse_title_bytes(std::string_view text) {
    const std::string trimmed = common::trim_blanks(text);
    // Six digits at most keeps stoi within int range and rejects signs and decimals. For example,
    // "150000" passes this check but exceeds kMaximumTitleBytes (100000) below, so it yields
    // nothing.
    if (trimmed.empty() || trimmed.size() > 6 ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int bytes = std::stoi(trimmed);
    return bytes <= kMaximumTitleBytes ? std::optional(bytes) : std::nullopt;
}

// A prefix or suffix goes into a quoted field of the package as it is: a double quote would end the field.
std::optional<std::string> parse_title_text(std::string_view text) {
    return text.find('"') == std::string_view::npos ? std::optional(std::string(text)) : std::nullopt;
}

template <typename Lookup>
void read_title_rule(Lookup value, std::string_view options_path, OptionValues& values) {
    TitleRule& rule = values.title_rule;
    rule.enabled = value(option_keys::kTitleRules) == "真"_gbk;
    const std::string& name = "标题规则"_gbk;
    auto read = [&](OptionKey key, auto& target, auto parse) {
        read_rule_value(value(key), key, rule.enabled, name, target, parse, values.problems);
    };
    read(option_keys::kTitlePrefix, rule.prefix, parse_title_text);
    read(option_keys::kTitleSuffix, rule.suffix, parse_title_text);
    read(option_keys::kTitleMaxBytes, rule.max_bytes, parse_title_bytes);
    if (!rule.enabled) {
        return;  // the word files are neither read nor created while the rules are off
    }
    std::vector<std::string> word_problems;
    read_title_words(options_folder_of(options_path), rule, word_problems);
    // The word files' messages are filed under kTitleRules, so dropping that key's problems clears
    // them together with the rule's own.
    for (std::string& message : word_problems) {
        values.problems.push_back({option_keys::kTitleRules, std::move(message)});
    }
}

}  // namespace

OptionValues read_options(std::string_view options_path) {
    // A missing file reads as empty: every option takes its default.
    const std::string text = common::read_file(options_path).value_or("");
    auto value = [&](OptionKey key) { return read_profile_string(text, key.section, key.name); };

    OptionValues values;
    values.download_description_pictures = value(option_keys::kDownloadPictures) == "真"_gbk;
    values.picture_space_only = value(option_keys::kPictureSpaceOnly) == "真"_gbk;
    values.fast_pictures = value(option_keys::kFastPictures) == "真"_gbk;

    // A missing key gives DownloadAgainThenDelete, the codes "1" to "3" give their modes, and any
    // other text gives Unset, which apply_options skips.
    const std::string fall = value(option_keys::kPictureFailure);
    values.picture_failure_mode =
        fall.empty() ? PictureFailureMode::DownloadAgainThenDelete
                     : choice_of_code(kPictureFailureChoices, fall).value_or(PictureFailureMode::Unset);

    const std::string links = value(option_keys::kLinkHandling);
    // An unknown code leaves link_button empty, with no button checked, and link_handling() turns
    // that into Replace. Only a missing key gives Remove.
    values.link_button = links.empty() ? LinkHandling::Remove : choice_of_code(kLinkHandlingChoices, links);
    values.link_replacement = value(option_keys::kLinkReplacement);

    // Only the ListingAssistant code "4" selects it. "5", a missing key or any other text gives
    // TaobaoAssistant5.
    values.package_format = value(option_keys::kPackageFormat) ==
                                    choice_of(kPackageFormatChoices, PackageFormat::ListingAssistant).code
                                ? PackageFormat::ListingAssistant
                                : PackageFormat::TaobaoAssistant5;

    read_price_rule(value, values);
    read_title_rule(value, options_path, values);
    values.skip_copied = value(option_keys::kSkipCopied) == "真"_gbk;
    return values;
}

std::string problems_text(const std::vector<SettingProblem>& problems) {
    std::string text;
    for (const SettingProblem& problem : problems) {
        // A newline goes between messages only, never leading or trailing; an empty list gives the
        // empty text.
        text += (text.empty() ? "" : "\n") + problem.message;
    }
    return text;
}

void drop_problems(std::vector<SettingProblem>& problems, OptionKey key) {
    std::erase_if(problems, [&](const SettingProblem& problem) {
        return problem.key.section == key.section && problem.key.name == key.name;
    });
}

void apply_options(const OptionValues& values, Options& options) {
    options.download_description_pictures = values.download_description_pictures;
    options.picture_space_only = values.picture_space_only;
    options.fast_pictures = values.fast_pictures;
    // Unset means the stored code did not read, so the mode the workers see stays as it was.
    if (values.picture_failure_mode != PictureFailureMode::Unset) {
        options.picture_failure_mode = values.picture_failure_mode;
    }
    options.link_handling = values.link_handling();
    options.set_link_replacement(values.link_replacement);
    options.package_format = values.package_format;
    options.price_rule = values.price_rule;
    options.title_rule = values.title_rule;
    options.setting_problems = values.problems;
    options.skip_copied = values.skip_copied;
}

}  // namespace quorvane::settings
