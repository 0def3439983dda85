#include "generation/save_path_choice.h"

#include "common/gbk_literal.h"
#include "generation/package_location.h"

namespace quorvane::generation {

using namespace common::literals;

void choose_save_path(ui::WindowSurface& surface, std::string& save_folder, std::string& base_name) {
    std::optional<std::string> chosen =
        surface.file_dialog(ui::main_window::kSavePathDialog, ui::FileDialogMode::Save);
    if (!chosen) {
        return;
    }
    std::string path = std::move(*chosen);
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
