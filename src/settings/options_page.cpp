#include "settings/options_page.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/options_file.h"
#include "settings/profile_file.h"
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

}  // namespace

void load_options(ui::WindowSurface& surface, std::string_view options_path, Options& options) {
    const OptionValues values = read_options(options_path);

    set_checked(surface, m::kDescriptionPicturesBox, values.download_description_pictures);
    set_checked(surface, m::kTaobaoSpaceOnlyBox, values.picture_space_only);
    surface.write_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled,
                       !is_checked(surface, m::kDescriptionPicturesBox));
    set_checked(surface, m::kFastPicturesBox, values.fast_pictures);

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
    // The fast picture mode's key is written once it has been switched on, so a file saved with the box
    // never checked stays as it was.
    if (is_checked(surface, m::kFastPicturesBox) ||
        !read_profile_string(text, option_keys::kFastPictures.section, option_keys::kFastPictures.name)
             .empty()) {
        set(option_keys::kFastPictures, flag_text(m::kFastPicturesBox));
    }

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

    // The price rule: both numbers are checked before any of its keys is written, so the section never
    // holds half a rule.
    const auto factor = parse_rule_number(surface.read_text(m::kPriceFactorBox));
    const auto addend = parse_rule_number(surface.read_text(m::kPriceAddendBox));
    if (!factor || *factor <= 0 || !addend) {
        if (write()) {
            take_written_values();
        }
        surface.message_box(!factor || *factor <= 0 ? "价格调整：“乘以”请填写大于0的数字！"_gbk
                                                    : "价格调整：“再加”请填写数字（可以为负数）！"_gbk);
        return;
    }
    PriceRule rule;
    rule.enabled = is_checked(surface, m::kPriceRuleBox);
    rule.factor = *factor;
    rule.addend = *addend;
    const int rounding = surface.read_number(m::kPriceRoundingCombo, NumberProperty::SelectedIndex);
    rule.rounding = parse_rounding(std::to_string(rounding + 1)).value_or(PriceRounding::Cents);
    set(option_keys::kPriceAdjust, flag_text(m::kPriceRuleBox));
    set(option_keys::kPriceFactor, rule_number_text(rule.factor));
    set(option_keys::kPriceAdd, rule_number_text(rule.addend));
    set(option_keys::kPriceRound, std::to_string(static_cast<int>(rule.rounding)));

    if (!write()) {
        return;  // the values in Options stay those of the file
    }
    take_written_values();
    options.price_rule = rule;
    surface.message_box("已经保存！"_gbk, "提示"_gbk);
}

}  // namespace quorvane::settings
