#include "window/options_page.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "settings/option_choices.h"
#include "settings/options_file.h"
#include "settings/profile_file.h"
#include "settings/settings.h"
#include "settings/title_files.h"

namespace quorvane::window {

using namespace common::literals;
namespace m = ui::main_window;
namespace option_keys = settings::option_keys;
using settings::LinkHandling;
using settings::OptionKey;
using settings::PackageFormat;
using settings::PictureFailureMode;
using settings::PriceBand;
using settings::TitleRule;
using ui::FlagProperty;
using ui::NumberProperty;

namespace {

void set_checked(ui::WindowSurface& surface, ui::ControlId control, bool checked) {
    surface.write_flag(control, FlagProperty::Checked, checked);
}

bool is_checked(ui::WindowSurface& surface, ui::ControlId control) {
    return surface.read_flag(control, FlagProperty::Checked);
}

// The choice at a combo box's current index; nothing when no item (or one of no choice) is current.
template <typename Value, std::size_t N>
std::optional<Value> combo_choice(ui::WindowSurface& surface, ui::ControlId combo,
                                  const settings::OptionChoice<Value> (&choices)[N]) {
    const int index = surface.read_number(combo, NumberProperty::SelectedIndex);
    if (index < 0 || static_cast<std::size_t>(index) >= N) {
        return std::nullopt;
    }
    return choices[index].value;
}

template <typename Value, std::size_t N>
void select_choice(ui::WindowSurface& surface, ui::ControlId combo,
                   const settings::OptionChoice<Value> (&choices)[N], Value value) {
    surface.write_number(combo, NumberProperty::SelectedIndex,
                         settings::choice_index(choices, value).value_or(ui::kNoItem));
}

// The bands as the table shows them: a row a line (CR LF), the cells 下限, 上限, 乘以, 再加 separated by TAB.
std::string bands_table_text(const std::vector<PriceBand>& bands) {
    std::string text;
    for (const PriceBand& band : bands) {
        text += (text.empty() ? "" : "\r\n") + settings::rule_number_text(band.low) + "\t" +
                (band.high ? settings::rule_number_text(*band.high) : "") + "\t" +
                settings::rule_number_text(band.factor) + "\t" + settings::rule_number_text(band.addend);
    }
    return text;
}

// The table's rows as the options file's "bands" text ("low-high:factor:add;..."); rows left empty are
// skipped. Nothing for a row without its low bound, factor and addend (the parse judges the numbers).
std::optional<std::string> bands_of_table(std::string_view table_text) {
    std::string bands;
    for (const common::TextLine& line : common::split_lines(table_text)) {
        std::vector<std::string> cells = common::split_text(line.text, "\t");
        cells.resize(4);
        for (std::string& cell : cells) {
            cell = common::trim_blanks(cell);
        }
        if (cells[0].empty() && cells[1].empty() && cells[2].empty() && cells[3].empty()) {
            continue;
        }
        if (cells[0].empty() || cells[2].empty() || cells[3].empty()) {
            return std::nullopt;
        }
        bands += (bands.empty() ? "" : ";") + cells[0] + "-" + cells[1] + ":" + cells[2] + ":" + cells[3];
    }
    return bands;
}

void load_title_rule(ui::WindowSurface& surface, const TitleRule& rule) {
    set_checked(surface, m::kTitleRulesBox, rule.enabled);
    surface.write_text(m::kTitlePrefixBox, rule.prefix);
    surface.write_text(m::kTitleSuffixBox, rule.suffix);
    surface.write_text(m::kTitleMaxBytesBox, std::to_string(rule.max_bytes));
}

}  // namespace

void load_options(ui::WindowSurface& surface, std::string_view options_path, settings::Options& options) {
    const settings::OptionValues values = settings::read_options(options_path);

    set_checked(surface, m::kDescriptionPicturesBox, values.download_description_pictures);
    set_checked(surface, m::kTaobaoSpaceOnlyBox, values.picture_space_only);
    set_checked(surface, m::kSkipCopiedBox, values.skip_copied);
    surface.write_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled,
                       !is_checked(surface, m::kDescriptionPicturesBox));
    set_checked(surface, m::kFastPicturesBox, values.fast_pictures);

    // A stored mode that does not read leaves the combo box as it was.
    if (values.picture_failure_mode != PictureFailureMode::Unset) {
        select_choice(surface, m::kPictureFailureCombo, settings::kPictureFailureChoices,
                      values.picture_failure_mode);
    }

    // A stored value that does not read checks no button.
    set_checked(surface, m::kKeepLinksRadio, values.link_button == LinkHandling::Keep);
    set_checked(surface, m::kRemoveLinksRadio, values.link_button == LinkHandling::Remove);
    set_checked(surface, m::kReplaceLinksRadio, values.link_button == LinkHandling::Replace);
    surface.write_text(m::kLinkReplacementBox, values.link_replacement);

    const bool listing_assistant = values.package_format == PackageFormat::ListingAssistant;
    set_checked(surface, m::kListingAssistantRadio, listing_assistant);
    set_checked(surface, m::kTaobaoAssistantRadio, !listing_assistant);

    const settings::PriceRule& rule = values.price_rule;
    set_checked(surface, m::kPriceRuleBox, rule.enabled);
    surface.write_text(m::kPriceFactorBox, settings::rule_number_text(rule.factor));
    surface.write_text(m::kPriceAddendBox, settings::rule_number_text(rule.addend));
    select_choice(surface, m::kPriceRoundingCombo, settings::kPriceRoundingChoices, rule.rounding);
    surface.write_text(m::kPriceBandsTable, bands_table_text(rule.bands));
    load_title_rule(surface, values.title_rule);
    // After the controls: the desktop program's handlers of their changes have had their say.
    settings::apply_options(values, options);
}

void load_options(ui::WindowSurface& settings_page, const app::Startup& startup, app::AppState& state) {
    load_options(settings_page, settings::options_file_path(startup.run_directory_path()), state.options);
}

namespace {

// The mode the options file keeps: its current one, or 0644 for a new file.
unsigned options_file_mode(std::string_view options_path) {
    struct stat status {};
    if (::stat(common::native_path(options_path).c_str(), &status) == 0) {
        return status.st_mode & 07777;
    }
    return 0644;
}

// The options file's new text, built in memory from the current one (every other line kept) and written
// in one step, so a failed write leaves the old file whole.
class OptionsFileText {
  public:
    OptionsFileText(ui::WindowSurface& surface, std::string_view path, std::string text)
        : surface_(surface), path_(path), text_(std::move(text)) {}

    void set(settings::OptionKey key, std::string_view value) {
        text_ = settings::write_profile_string(text_, key.section, key.name, value);
    }

    std::string& text() { return text_; }

    // Writes the keys set so far; a failure is shown with the file's path.
    bool write() {
        const std::size_t slash = path_.rfind('/');
        if (slash != std::string_view::npos && slash > 0) {
            common::make_directories(path_.substr(0, slash));
        }
        if (common::write_file_atomically(path_, text_, options_file_mode(path_))) {
            return true;
        }
        surface_.message_box("配置文件写入失败："_gbk + std::string(path_), "提示"_gbk,
                             ui::MessageIcon::Warning);
        return false;
    }

  private:
    ui::WindowSurface& surface_;
    std::string_view path_;
    std::string text_;
};

std::string flag_text(ui::WindowSurface& surface, ui::ControlId control) {
    return is_checked(surface, control) ? "真"_gbk : "假"_gbk;
}

// A box beyond the original settings writes its key only once it has been switched on, so the file of a
// user who never ticked it stays byte for byte as it was.
void set_flag_once_switched_on(ui::WindowSurface& surface, OptionsFileText& file, settings::OptionKey key,
                               ui::ControlId control) {
    if (is_checked(surface, control) ||
        !settings::read_profile_string(file.text(), key.section, key.name).empty()) {
        file.set(key, flag_text(surface, control));
    }
}

// The checked hyperlink button; Replace when neither of the others is checked.
LinkHandling checked_link_handling(ui::WindowSurface& surface) {
    if (is_checked(surface, m::kKeepLinksRadio)) {
        return LinkHandling::Keep;
    }
    return is_checked(surface, m::kRemoveLinksRadio) ? LinkHandling::Remove : LinkHandling::Replace;
}

// The values of the tabs "价格调整" and "标题规则" (the title rule without its word lists), or the message
// that says which does not read.
struct RuleControls {
    settings::PriceRule price;
    TitleRule title;
    std::string error;  // GBK; empty when every value reads
};

// The tab "标题规则"; nothing when 最长字节数 is not a whole number from 0 to kMaximumTitleBytes or a prefix
// or suffix holds a double quote.
std::optional<TitleRule> read_title_controls(ui::WindowSurface& surface) {
    TitleRule rule;
    rule.enabled = is_checked(surface, m::kTitleRulesBox);
    rule.prefix = surface.read_text(m::kTitlePrefixBox);
    rule.suffix = surface.read_text(m::kTitleSuffixBox);
    const std::string bytes = common::trim_blanks(surface.read_text(m::kTitleMaxBytesBox));
    if (bytes.empty() || bytes.size() > 6 || bytes.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(bytes) > settings::kMaximumTitleBytes || rule.prefix.find('"') != std::string::npos ||
        rule.suffix.find('"') != std::string::npos) {
        return std::nullopt;
    }
    rule.max_bytes = std::stoi(bytes);
    return rule;
}

RuleControls read_rule_controls(ui::WindowSurface& surface) {
    RuleControls rules;
    const std::string factor_text = surface.read_text(m::kPriceFactorBox);
    const auto factor = settings::parse_rule_factor(factor_text);
    const auto addend = settings::parse_rule_number(surface.read_text(m::kPriceAddendBox));
    if (!factor || !addend) {
        const auto number = settings::parse_rule_number(factor_text);
        rules.error = number && *number > settings::kMaximumFactor ? "价格调整：“乘以”不能超过100！"_gbk
                      : !factor ? "价格调整：“乘以”请填写大于0的数字，最多四位小数！"_gbk
                                : "价格调整：“再加”请填写数字（可以为负数），最多四位小数！"_gbk;
        return rules;
    }
    const std::optional<std::string> bands_text = bands_of_table(surface.read_text(m::kPriceBandsTable));
    const auto bands = bands_text ? settings::parse_price_bands(*bands_text) : std::nullopt;
    if (!bands) {
        rules.error =
            "价格调整：价格区间有误（每行填下限、上限、乘以、再加，上限空为不限；区间不能重叠，最多8个）！"_gbk;
        return rules;
    }
    const std::optional<TitleRule> title = read_title_controls(surface);
    if (!title) {
        rules.error = "标题规则：“最长字节数”请填写0到100000的整数，前缀和后缀不能含有双引号！"_gbk;
        return rules;
    }
    rules.price.enabled = is_checked(surface, m::kPriceRuleBox);
    rules.price.factor = *factor;
    rules.price.addend = *addend;
    rules.price.bands = *bands;
    rules.price.rounding = combo_choice(surface, m::kPriceRoundingCombo, settings::kPriceRoundingChoices)
                               .value_or(settings::PriceRounding::Cents);
    rules.title = *title;
    return rules;
}

// The rules' keys into the file text. Keys that came with the bands and the title rules are written once
// they are used (or are in the file already), so the file of a user who never uses them keeps its lines.
void write_rule_keys(const RuleControls& rules, std::string& text) {
    auto set = [&](OptionKey key, std::string_view value) {
        text = settings::write_profile_string(text, key.section, key.name, value);
    };
    auto set_when_used = [&](OptionKey key, std::string_view value, bool used) {
        if (used || !settings::read_profile_string(text, key.section, key.name).empty()) {
            set(key, value);
        }
    };
    const settings::PriceRule& price = rules.price;
    set(option_keys::kPriceAdjust, price.enabled ? "真"_gbk : "假"_gbk);
    set(option_keys::kPriceFactor, settings::rule_number_text(price.factor));
    set(option_keys::kPriceAdd, settings::rule_number_text(price.addend));
    set(option_keys::kPriceRound, settings::choice_of(settings::kPriceRoundingChoices, price.rounding).code);
    set_when_used(option_keys::kPriceBands, settings::price_bands_text(price.bands), !price.bands.empty());
    const TitleRule& title = rules.title;
    const OptionKey on = option_keys::kTitleRules;
    const bool used = title.enabled || !settings::read_profile_string(text, on.section, on.name).empty();
    set_when_used(on, title.enabled ? "真"_gbk : "假"_gbk, used);
    set_when_used(option_keys::kTitlePrefix, title.prefix, used);
    set_when_used(option_keys::kTitleSuffix, title.suffix, used);
    set_when_used(option_keys::kTitleMaxBytes, std::to_string(title.max_bytes), used);
}

// The saved rules into the options the runs take: the problems of their keys are gone, and the title
// rule's word files are read as they are now (the owner may have edited them since the start).
void take_rules(const RuleControls& rules, std::string_view options_path, settings::Options& options) {
    options.price_rule = rules.price;
    options.title_rule = rules.title;
    for (const OptionKey key :
         {option_keys::kPriceFactor, option_keys::kPriceAdd, option_keys::kPriceRound,
          option_keys::kPriceBands, option_keys::kTitlePrefix, option_keys::kTitleSuffix,
          option_keys::kTitleMaxBytes, option_keys::kTitleRules}) {
        settings::drop_problems(options.setting_problems, key);
    }
    if (!rules.title.enabled) {
        return;
    }
    std::vector<std::string> problems;
    settings::read_title_words(settings::options_folder_of(options_path), options.title_rule, problems);
    for (std::string& message : problems) {
        options.setting_problems.push_back({option_keys::kTitleRules, std::move(message)});
    }
}

}  // namespace

void save_options(ui::WindowSurface& surface, std::string_view options_path, settings::Options& options) {
    std::optional<std::string> current = common::read_file(options_path);
    if (!current && std::filesystem::exists(common::native_path(options_path))) {
        // A file that exists but cannot be read would lose its other sections if it were rewritten.
        surface.message_box("配置文件读取失败："_gbk + std::string(options_path), "提示"_gbk,
                            ui::MessageIcon::Warning);
        return;
    }
    // The rules first: a refused value saves nothing of the page, so the file never holds half of what the
    // user has just set.
    const RuleControls rules = read_rule_controls(surface);
    if (!rules.error.empty()) {
        surface.message_box(rules.error + "本页的设置没有保存。"_gbk);
        return;
    }
    OptionsFileText file(surface, options_path, std::move(current).value_or(""));
    file.set(option_keys::kDownloadPictures, flag_text(surface, m::kDescriptionPicturesBox));
    file.set(option_keys::kPictureSpaceOnly, flag_text(surface, m::kTaobaoSpaceOnlyBox));
    set_flag_once_switched_on(surface, file, option_keys::kFastPictures, m::kFastPicturesBox);

    // A validation stop keeps the keys decided before it.
    const auto mode = combo_choice(surface, m::kPictureFailureCombo, settings::kPictureFailureChoices);
    if (!mode) {
        file.write();
        surface.message_box("请设置图片下载失败处理方式"_gbk);
        return;
    }
    file.set(option_keys::kPictureFailure, settings::choice_of(settings::kPictureFailureChoices, *mode).code);

    const LinkHandling links = checked_link_handling(surface);
    file.set(option_keys::kLinkHandling, settings::choice_of(settings::kLinkHandlingChoices, links).code);
    if (links == LinkHandling::Replace) {
        const std::string replacement = surface.read_text(m::kLinkReplacementBox);
        if (replacement.empty()) {
            if (file.write()) {
                options.picture_failure_mode = *mode;
            }
            surface.message_box("请填写待替换链接！"_gbk);
            return;
        }
        file.set(option_keys::kLinkReplacement, replacement);
    }

    const PackageFormat format = is_checked(surface, m::kListingAssistantRadio)
                                     ? PackageFormat::ListingAssistant
                                     : PackageFormat::TaobaoAssistant5;
    file.set(option_keys::kPackageFormat, settings::choice_of(settings::kPackageFormatChoices, format).code);
    set_flag_once_switched_on(surface, file, option_keys::kSkipCopied, m::kSkipCopiedBox);
    auto take_written_values = [&] {
        options.picture_failure_mode = *mode;
        options.package_format = format;
    };

    write_rule_keys(rules, file.text());

    if (!file.write()) {
        return;  // the values in Options stay those of the file
    }
    take_written_values();
    take_rules(rules, options_path, options);
    surface.message_box("已经保存！"_gbk, "提示"_gbk);
}

}  // namespace quorvane::window
