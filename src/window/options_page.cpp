#include "window/options_page.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/option_choices.h"
#include "settings/options_file.h"
#include "settings/profile_file.h"
#include "settings/settings.h"

namespace quorvane::window {

using namespace common::literals;
namespace m = ui::main_window;
namespace option_keys = settings::option_keys;
using settings::LinkHandling;
using settings::PackageFormat;
using settings::PictureFailureMode;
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

}  // namespace

void load_options(ui::WindowSurface& surface, std::string_view options_path, settings::Options& options) {
    const settings::OptionValues values = settings::read_options(options_path);

    set_checked(surface, m::kDescriptionPicturesBox, values.download_description_pictures);
    set_checked(surface, m::kTaobaoSpaceOnlyBox, values.picture_space_only);
    surface.write_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled,
                       !is_checked(surface, m::kDescriptionPicturesBox));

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

// The checked hyperlink button; Replace when neither of the others is checked.
LinkHandling checked_link_handling(ui::WindowSurface& surface) {
    if (is_checked(surface, m::kKeepLinksRadio)) {
        return LinkHandling::Keep;
    }
    return is_checked(surface, m::kRemoveLinksRadio) ? LinkHandling::Remove : LinkHandling::Replace;
}

// The price rule the page's controls give; nothing when the factor or the addend does not read.
std::optional<settings::PriceRule> price_rule_of_page(ui::WindowSurface& surface) {
    const auto factor = settings::parse_rule_number(surface.read_text(m::kPriceFactorBox));
    const auto addend = settings::parse_rule_number(surface.read_text(m::kPriceAddendBox));
    if (!factor || *factor <= 0 || !addend) {
        return std::nullopt;
    }
    settings::PriceRule rule;
    rule.enabled = is_checked(surface, m::kPriceRuleBox);
    rule.factor = *factor;
    rule.addend = *addend;
    rule.rounding = combo_choice(surface, m::kPriceRoundingCombo, settings::kPriceRoundingChoices)
                        .value_or(settings::PriceRounding::Cents);
    return rule;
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
    OptionsFileText file(surface, options_path, std::move(current).value_or(""));
    file.set(option_keys::kDownloadPictures, flag_text(surface, m::kDescriptionPicturesBox));
    file.set(option_keys::kPictureSpaceOnly, flag_text(surface, m::kTaobaoSpaceOnlyBox));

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
    auto take_written_values = [&] {
        options.picture_failure_mode = *mode;
        options.package_format = format;
    };

    // Both numbers are checked before any key of the rule is written, so the section never holds half a rule.
    const std::optional<settings::PriceRule> rule = price_rule_of_page(surface);
    if (!rule) {
        if (file.write()) {
            take_written_values();
        }
        const auto factor = settings::parse_rule_number(surface.read_text(m::kPriceFactorBox));
        surface.message_box(!factor || *factor <= 0 ? "价格调整：“乘以”请填写大于0的数字！"_gbk
                                                    : "价格调整：“再加”请填写数字（可以为负数）！"_gbk);
        return;
    }
    file.set(option_keys::kPriceAdjust, flag_text(surface, m::kPriceRuleBox));
    file.set(option_keys::kPriceFactor, settings::rule_number_text(rule->factor));
    file.set(option_keys::kPriceAdd, settings::rule_number_text(rule->addend));
    file.set(option_keys::kPriceRound,
             settings::choice_of(settings::kPriceRoundingChoices, rule->rounding).code);

    if (!file.write()) {
        return;  // the values in Options stay those of the file
    }
    take_written_values();
    options.price_rule = *rule;
    surface.message_box("已经保存！"_gbk, "提示"_gbk);
}

}  // namespace quorvane::window
