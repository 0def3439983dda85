#include "settings/options_page.h"

#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/profile_file.h"

namespace quorvane::settings {

using namespace common::literals;
namespace m = ui::main_window;
using ui::FlagProperty;
using ui::NumberProperty;

namespace {

constexpr std::string_view kPictureSection = "DL_PIC";
constexpr std::string_view kSaveSection = "SAVE";

void set_checked(ui::WindowSurface& surface, ui::ControlId control, bool checked) {
    surface.write_flag(control, FlagProperty::Checked, checked);
}

bool is_checked(ui::WindowSurface& surface, ui::ControlId control) {
    return surface.read_flag(control, FlagProperty::Checked);
}

}  // namespace

void load_options(ui::WindowSurface& surface, std::string_view options_path, Options& options) {
    std::string text;
    common::read_file(options_path, text);  // a missing file reads as empty: every option takes its default
    auto value = [&](std::string_view section, std::string_view key) {
        return read_profile_string(text, section, key);
    };

    set_checked(surface, m::kDescriptionPicturesBox, value(kPictureSection, "download") == "真"_gbk);
    set_checked(surface, m::kTaobaoSpaceOnlyBox, value(kPictureSection, "taobao_only") == "真"_gbk);
    surface.write_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled,
                       !is_checked(surface, m::kDescriptionPicturesBox));

    const std::string fall = value(kPictureSection, "fall");
    int mode = 0;
    if (fall.empty() || fall == "3") {
        mode = 3;
    } else if (fall == "1") {
        mode = 1;
    } else if (fall == "2") {
        mode = 2;
    }
    if (mode != 0) {  // any other stored value leaves the combo box and the mode as they were
        surface.write_number(m::kPictureFailureCombo, NumberProperty::SelectedIndex, mode - 1);
        options.picture_failure_mode = mode;
    }

    const std::string links = value(kPictureSection, "qcl");
    set_checked(surface, m::kKeepLinksRadio, links == "1");
    set_checked(surface, m::kRemoveLinksRadio, links.empty() || links == "2");
    set_checked(surface, m::kReplaceLinksRadio, links == "3");

    surface.write_text(m::kLinkReplacementBox, value(kPictureSection, "qcllr"));

    const bool listing_assistant = value(kSaveSection, "type") == "4";
    set_checked(surface, m::kListingAssistantRadio, listing_assistant);
    set_checked(surface, m::kTaobaoAssistantRadio, !listing_assistant);
    options.package_format =
        listing_assistant ? PackageFormat::ListingAssistant : PackageFormat::TaobaoAssistant5;
}

void save_options(ui::WindowSurface& surface, std::string_view options_path, Options& options) {
    common::make_directories(common::gbk_path_text(common::native_path(options_path).parent_path()));
    bool all_written = true;
    auto write = [&](std::string_view section, std::string_view key, std::string_view value) {
        all_written = write_profile_file(options_path, section, key, value) && all_written;
    };
    auto flag_text = [&](ui::ControlId control) {
        return is_checked(surface, control) ? "真"_gbk : "假"_gbk;
    };

    write(kPictureSection, "download", flag_text(m::kDescriptionPicturesBox));
    write(kPictureSection, "taobao_only", flag_text(m::kTaobaoSpaceOnlyBox));

    const std::string combo_text = surface.read_text(m::kPictureFailureCombo);
    if (combo_text.empty()) {
        surface.message_box("请设置图片下载失败处理方式"_gbk);
        return;
    }
    int mode = 0;
    if (combo_text == "保持不变"_gbk) {
        mode = 1;
    } else if (combo_text == "删除图片"_gbk) {
        mode = 2;
    } else if (combo_text == "重新下载 仍失败删除"_gbk) {
        mode = 3;
    }
    if (mode != 0) {
        write(kPictureSection, "fall", std::to_string(mode));
        options.picture_failure_mode = mode;
    }

    if (is_checked(surface, m::kKeepLinksRadio)) {
        write(kPictureSection, "qcl", "1");
    } else if (is_checked(surface, m::kRemoveLinksRadio)) {
        write(kPictureSection, "qcl", "2");
    } else {
        write(kPictureSection, "qcl", "3");
        const std::string replacement = surface.read_text(m::kLinkReplacementBox);
        if (replacement.empty()) {
            surface.message_box("请填写待替换链接！"_gbk);
            return;
        }
        write(kPictureSection, "qcllr", replacement);
    }

    const bool listing_assistant = is_checked(surface, m::kListingAssistantRadio);
    write(kSaveSection, "type", listing_assistant ? "4" : "5");
    options.package_format =
        listing_assistant ? PackageFormat::ListingAssistant : PackageFormat::TaobaoAssistant5;

    if (all_written) {
        surface.message_box("已经保存！"_gbk, "提示"_gbk);
    } else {
        surface.message_box("配置文件写入失败："_gbk + std::string(options_path), "提示"_gbk,
                            ui::MessageIcon::Warning);
    }
}

}  // namespace quorvane::settings
