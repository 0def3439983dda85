#include "settings/options_page.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "settings/options_file.h"
#include "settings/profile_file.h"
#include "settings/title_files.h"
#include "ui/form_defaults.h"

namespace quorvane::settings {

using namespace common::literals;
namespace m = ui::main_window;
using ui::FlagProperty;
using ui::NumberProperty;

namespace {

void set_checked(ui::WindowSurface& surface, ui::ControlId control, bool checked) {
    surface.write_flag(control, FlagProperty::Checked, checked);
}

bool is_checked(ui::WindowSurface& surface, ui::ControlId control) {
    return surface.read_flag(control, FlagProperty::Checked);
}

// The bands as the table shows them: a row a line (CR LF), the cells 下限, 上限, 乘以, 再加 separated by TAB.
std::string bands_table_text(const std::vector<PriceBand>& bands) {
    std::string text;
    for (const PriceBand& band : bands) {
        text += (text.empty() ? "" : "\r\n") + rule_number_text(band.low) + "\t" +
                (band.high ? rule_number_text(*band.high) : "") + "\t" + rule_number_text(band.factor) +
                "\t" + rule_number_text(band.addend);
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

void load_options(ui::WindowSurface& surface, std::string_view options_path, Options& options) {
    const OptionValues values = read_options(options_path);

    set_checked(surface, m::kDescriptionPicturesBox, values.download_description_pictures);
    set_checked(surface, m::kTaobaoSpaceOnlyBox, values.picture_space_only);
    surface.write_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled,
                       !is_checked(surface, m::kDescriptionPicturesBox));

    // A stored mode that does not read leaves the combo box as it was.
    if (values.picture_failure_mode != PictureFailureMode::Unset) {
        surface.write_number(m::kPictureFailureCombo, NumberProperty::SelectedIndex,
                             static_cast<int>(values.picture_failure_mode) - 1);
    }

    // A stored value that does not read checks no button.
    set_checked(surface, m::kKeepLinksRadio, values.link_button == LinkHandling::Keep);
    set_checked(surface, m::kRemoveLinksRadio, values.link_button == LinkHandling::Remove);
    set_checked(surface, m::kReplaceLinksRadio, values.link_button == LinkHandling::Replace);
    surface.write_text(m::kLinkReplacementBox, values.link_replacement);

    const bool listing_assistant = values.package_format == PackageFormat::ListingAssistant;
    set_checked(surface, m::kListingAssistantRadio, listing_assistant);
    set_checked(surface, m::kTaobaoAssistantRadio, !listing_assistant);

    const PriceRule& rule = values.price_rule;
    set_checked(surface, m::kPriceRuleBox, rule.enabled);
    surface.write_text(m::kPriceFactorBox, rule_number_text(rule.factor));
    surface.write_text(m::kPriceAddendBox, rule_number_text(rule.addend));
    surface.write_number(m::kPriceRoundingCombo, NumberProperty::SelectedIndex,
                         static_cast<int>(rule.rounding) - 1);
    surface.write_text(m::kPriceBandsTable, bands_table_text(rule.bands));
    load_title_rule(surface, values.title_rule);
    // After the controls: the desktop program's handlers of their changes have had their say.
    apply_options(values, options);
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

// The picture-failure mode whose combo item has this text, or Unset.
PictureFailureMode picture_failure_mode_of(std::string_view combo_text) {
    const auto& items = ui::picture_failure_items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (combo_text == common::utf8_to_gbk(items[i])) {
            return static_cast<PictureFailureMode>(i + 1);
        }
    }
    return PictureFailureMode::Unset;
}

}  // namespace

namespace {

// The values of the tabs "价格调整" and "标题规则" (the title rule without its word lists), or the message
// that says which does not read.
struct RuleControls {
    PriceRule price;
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
        std::stoi(bytes) > kMaximumTitleBytes || rule.prefix.find('"') != std::string::npos ||
        rule.suffix.find('"') != std::string::npos) {
        return std::nullopt;
    }
    rule.max_bytes = std::stoi(bytes);
    return rule;
}

RuleControls read_rule_controls(ui::WindowSurface& surface) {
    RuleControls rules;
    const std::string factor_text = surface.read_text(m::kPriceFactorBox);
    const auto factor = parse_rule_factor(factor_text);
    const auto addend = parse_rule_number(surface.read_text(m::kPriceAddendBox));
    if (!factor || !addend) {
        const auto number = parse_rule_number(factor_text);
        rules.error = number && *number > kMaximumFactor ? "价格调整：“乘以”不能超过100！"_gbk
                      : !factor ? "价格调整：“乘以”请填写大于0的数字！"_gbk
                                : "价格调整：“再加”请填写数字（可以为负数）！"_gbk;
        return rules;
    }
    const std::optional<std::string> bands_text = bands_of_table(surface.read_text(m::kPriceBandsTable));
    const auto bands = bands_text ? parse_price_bands(*bands_text) : std::nullopt;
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
    const int rounding = surface.read_number(m::kPriceRoundingCombo, NumberProperty::SelectedIndex);
    rules.price.rounding = parse_rounding(std::to_string(rounding + 1)).value_or(PriceRounding::Cents);
    rules.title = *title;
    return rules;
}

// The rules' keys into the file text. Keys that came with the bands and the title rules are written once
// they are used (or are in the file already), so the file of a user who never uses them keeps its lines.
void write_rule_keys(const RuleControls& rules, std::string& text) {
    auto set = [&](OptionKey key, std::string_view value) {
        text = write_profile_string(text, key.section, key.name, value);
    };
    auto set_when_used = [&](OptionKey key, std::string_view value, bool used) {
        if (used || !read_profile_string(text, key.section, key.name).empty()) {
            set(key, value);
        }
    };
    const PriceRule& price = rules.price;
    set(option_keys::kPriceAdjust, price.enabled ? "真"_gbk : "假"_gbk);
    set(option_keys::kPriceFactor, rule_number_text(price.factor));
    set(option_keys::kPriceAdd, rule_number_text(price.addend));
    set(option_keys::kPriceRound, std::to_string(static_cast<int>(price.rounding)));
    set_when_used(option_keys::kPriceBands, price_bands_text(price.bands), !price.bands.empty());
    const TitleRule& title = rules.title;
    const OptionKey on = option_keys::kTitleRules;
    const bool used = title.enabled || !read_profile_string(text, on.section, on.name).empty();
    set_when_used(on, title.enabled ? "真"_gbk : "假"_gbk, used);
    set_when_used(option_keys::kTitlePrefix, title.prefix, used);
    set_when_used(option_keys::kTitleSuffix, title.suffix, used);
    set_when_used(option_keys::kTitleMaxBytes, std::to_string(title.max_bytes), used);
}

// The saved rules into the options the runs take: the problems of their keys are gone, and the title
// rule's word files are read as they are now (the owner may have edited them since the start).
void take_rules(const RuleControls& rules, std::string_view options_path, Options& options) {
    options.price_rule = rules.price;
    options.title_rule = rules.title;
    for (const OptionKey key :
         {option_keys::kPriceFactor, option_keys::kPriceAdd, option_keys::kPriceRound,
          option_keys::kPriceBands, option_keys::kTitlePrefix, option_keys::kTitleSuffix,
          option_keys::kTitleMaxBytes, option_keys::kTitleRules}) {
        drop_problems(options.setting_problems, key);
    }
    if (!rules.title.enabled) {
        return;
    }
    std::vector<std::string> problems;
    read_title_words(options_folder_of(options_path), options.title_rule, problems);
    for (std::string& message : problems) {
        options.setting_problems.push_back({option_keys::kTitleRules, std::move(message)});
    }
}

}  // namespace

void save_options(ui::WindowSurface& surface, std::string_view options_path, Options& options) {
    // The new file is built in memory from the current one (every other line kept) and replaces it in one
    // step, so a failed write leaves the old file whole.
    std::optional<std::string> file = common::read_file(options_path);
    if (!file && std::filesystem::exists(common::native_path(options_path))) {
        // A file that exists but cannot be read would lose its other sections if it were rewritten.
        surface.message_box("配置文件读取失败："_gbk + std::string(options_path), "提示"_gbk,
                            ui::MessageIcon::Warning);
        return;
    }
    std::string text = std::move(file).value_or("");
    auto set = [&](OptionKey key, std::string_view value) {
        text = write_profile_string(text, key.section, key.name, value);
    };
    // Writes the keys decided so far; a failure is shown with the file's path.
    auto write = [&]() {
        const std::size_t slash = options_path.rfind('/');
        if (slash != std::string_view::npos && slash > 0) {
            common::make_directories(options_path.substr(0, slash));
        }
        if (common::write_file_atomically(options_path, text, options_file_mode(options_path))) {
            return true;
        }
        surface.message_box("配置文件写入失败："_gbk + std::string(options_path), "提示"_gbk,
                            ui::MessageIcon::Warning);
        return false;
    };
    auto flag_text = [&](ui::ControlId control) {
        return is_checked(surface, control) ? "真"_gbk : "假"_gbk;
    };

    set(option_keys::kDownloadPictures, flag_text(m::kDescriptionPicturesBox));
    set(option_keys::kPictureSpaceOnly, flag_text(m::kTaobaoSpaceOnlyBox));

    // A validation stop keeps the keys decided before it.
    const std::string combo_text = surface.read_text(m::kPictureFailureCombo);
    if (combo_text.empty()) {
        write();
        surface.message_box("请设置图片下载失败处理方式"_gbk);
        return;
    }
    const PictureFailureMode mode = picture_failure_mode_of(combo_text);  // any other text writes nothing
    if (mode != PictureFailureMode::Unset) {
        set(option_keys::kPictureFailure, std::to_string(static_cast<int>(mode)));
    }

    if (is_checked(surface, m::kKeepLinksRadio)) {
        set(option_keys::kLinkHandling, "1");
    } else if (is_checked(surface, m::kRemoveLinksRadio)) {
        set(option_keys::kLinkHandling, "2");
    } else {
        set(option_keys::kLinkHandling, "3");
        const std::string replacement = surface.read_text(m::kLinkReplacementBox);
        if (replacement.empty()) {
            if (write() && mode != PictureFailureMode::Unset) {
                options.picture_failure_mode = mode;
            }
            surface.message_box("请填写待替换链接！"_gbk);
            return;
        }
        set(option_keys::kLinkReplacement, replacement);
    }

    const bool listing_assistant = is_checked(surface, m::kListingAssistantRadio);
    set(option_keys::kPackageFormat, listing_assistant ? "4" : "5");
    auto take_written_values = [&] {
        if (mode != PictureFailureMode::Unset) {
            options.picture_failure_mode = mode;
        }
        options.package_format =
            listing_assistant ? PackageFormat::ListingAssistant : PackageFormat::TaobaoAssistant5;
    };

    // The rules: every value is checked before any of their keys is written, so the file never holds half
    // a rule.
    const RuleControls rules = read_rule_controls(surface);
    if (!rules.error.empty()) {
        if (write()) {
            take_written_values();
        }
        surface.message_box(rules.error);
        return;
    }
    write_rule_keys(rules, text);
    if (!write()) {
        return;  // the values in Options stay those of the file
    }
    take_written_values();
    take_rules(rules, options_path, options);
    surface.message_box("已经保存！"_gbk, "提示"_gbk);
}

}  // namespace quorvane::settings
