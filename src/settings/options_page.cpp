#include "settings/options_page.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/profile_file.h"
#include "ui/form_defaults.h"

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
    // A missing file reads as empty: every option takes its default.
    const std::string text = common::read_file(options_path).value_or("");
    auto value = [&](std::string_view section, std::string_view key) {
        return read_profile_string(text, section, key);
    };

    set_checked(surface, m::kDescriptionPicturesBox, value(kPictureSection, "download") == "真"_gbk);
    set_checked(surface, m::kTaobaoSpaceOnlyBox, value(kPictureSection, "taobao_only") == "真"_gbk);
    surface.write_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled,
                       !is_checked(surface, m::kDescriptionPicturesBox));

    const std::string fall = value(kPictureSection, "fall");
    int mode = kPictureFailureModeUnset;
    if (fall.empty() || fall == "3") {
        mode = 3;
    } else if (fall == "1") {
        mode = 1;
    } else if (fall == "2") {
        mode = 2;
    }
    if (mode != kPictureFailureModeUnset) {  // any other stored value leaves the combo box and the mode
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

namespace {

// The mode the options file keeps: its current one, or 0644 for a new file.
unsigned options_file_mode(std::string_view options_path) {
    struct stat status {};
    if (::stat(common::native_path(options_path).c_str(), &status) == 0) {
        return status.st_mode & 07777;
    }
    return 0644;
}

// The picture-failure mode (1 to 3) whose combo item has this text, or kPictureFailureModeUnset.
int picture_failure_mode_of(std::string_view combo_text) {
    const auto& items = ui::picture_failure_items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (combo_text == common::utf8_to_gbk(items[i])) {
            return static_cast<int>(i) + 1;
        }
    }
    return kPictureFailureModeUnset;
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
    auto set = [&](std::string_view section, std::string_view key, std::string_view value) {
        text = write_profile_string(text, section, key, value);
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

    set(kPictureSection, "download", flag_text(m::kDescriptionPicturesBox));
    set(kPictureSection, "taobao_only", flag_text(m::kTaobaoSpaceOnlyBox));

    // A validation stop keeps the keys decided before it.
    const std::string combo_text = surface.read_text(m::kPictureFailureCombo);
    if (combo_text.empty()) {
        write();
        surface.message_box("请设置图片下载失败处理方式"_gbk);
        return;
    }
    const int mode = picture_failure_mode_of(combo_text);  // any other text writes nothing
    if (mode != kPictureFailureModeUnset) {
        set(kPictureSection, "fall", std::to_string(mode));
    }

    if (is_checked(surface, m::kKeepLinksRadio)) {
        set(kPictureSection, "qcl", "1");
    } else if (is_checked(surface, m::kRemoveLinksRadio)) {
        set(kPictureSection, "qcl", "2");
    } else {
        set(kPictureSection, "qcl", "3");
        const std::string replacement = surface.read_text(m::kLinkReplacementBox);
        if (replacement.empty()) {
            if (write() && mode != kPictureFailureModeUnset) {
                options.picture_failure_mode = mode;
            }
            surface.message_box("请填写待替换链接！"_gbk);
            return;
        }
        set(kPictureSection, "qcllr", replacement);
    }

    const bool listing_assistant = is_checked(surface, m::kListingAssistantRadio);
    set(kSaveSection, "type", listing_assistant ? "4" : "5");

    if (!write()) {
        return;  // the values in Options stay those of the file
    }
    if (mode != kPictureFailureModeUnset) {
        options.picture_failure_mode = mode;
    }
    options.package_format =
        listing_assistant ? PackageFormat::ListingAssistant : PackageFormat::TaobaoAssistant5;
    surface.message_box("已经保存！"_gbk, "提示"_gbk);
}

}  // namespace quorvane::settings
