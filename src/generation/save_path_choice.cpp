#include "generation/save_path_choice.h"

#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/package_location.h"

namespace quorvane::generation {

using namespace common::literals;

void choose_save_path(ui::WindowSurface& surface, std::string& save_folder, std::string& base_name) {
    const std::optional<std::filesystem::path> chosen =
        surface.file_dialog(ui::main_window::kSavePathDialog, ui::FileDialogMode::Save);
    if (!chosen) {
        return;
    }
    // The save path is the text of 编辑框3 (GBK), which the package is written to: a name that GBK cannot
    // hold exactly would lead to another file.
    std::optional<std::string> gbk = common::path_as_gbk(*chosen);
    if (!gbk) {
        surface.message_box(
            "保存路径中含有无法使用的字符，请换一个文件名："_gbk + common::gbk_path_text(*chosen), "提示"_gbk,
            ui::MessageIcon::Warning);
        return;
    }
    std::string path = std::move(*gbk);
    if (path.find('.') == std::string::npos) {
        path += ".csv";
    }
    surface.write_text(ui::main_window::kSavePathBox, path);
    const PackageLocation location = derive_location(path);
    save_folder = location.save_folder;
    base_name = location.base_name;
    if (base_name.empty()) {
        surface.message_box("请检查文件名是否正确！"_gbk, "提示"_gbk);
        surface.write_text(ui::main_window::kSavePathBox, "");
    }
}

}  // namespace quorvane::generation
