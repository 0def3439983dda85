/*
 * Handles the save path's "更改" button: it takes the dialog's path, writes it to the path box and
 * derives the package location into the app state.
 */
#include "generation/save_path.h"

#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "generation/package_location.h"
#include "ui/control_names.h"

namespace quorvane::generation {

using namespace common::literals;

void choose_save_path(ui::WindowSurface& surface, app::AppState& state) {
    const auto chosen = surface.file_dialog(ui::main_window::kSavePathDialog, ui::FileDialogMode::Save);
    if (!chosen) {
        return;
    }
    // A path GBK cannot hold becomes empty text, and the empty check keeps ".csv" from being
    // appended to it.
    std::string path = common::path_as_gbk(*chosen).value_or(std::string());
    // Any "." counts, also one in a folder name, so "out.d/pack" gets no suffix.
    if (!path.empty() && !common::contains_text(path, ".")) {
        path += ".csv";
    }
    surface.write_text(ui::main_window::kSavePathBox, path);
    const PackageLocation location = derive_location(path);
    // The state is updated even when the base name comes out empty.
    state.save_folder = location.save_folder;
    state.base_name = location.base_name;
    if (location.base_name.empty()) {
        surface.message_box("请检查文件名是否正确！"_gbk, "提示"_gbk);
        surface.write_text(ui::main_window::kSavePathBox, "");
    }
}

}  // namespace quorvane::generation
