/*
 * Implements the item list's import and export, moving rows between the list on the window surface
 * and a list file. Import reads the whole file first and only then replaces the list. Export
 * writes through an atomic file write. Each command reports its outcome in a message box.
 */
#include "itemlist/list_commands.h"

#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "itemlist/list_file.h"
#include "itemlist/list_view.h"

namespace quorvane::itemlist {

using namespace common::literals;
using ui::main_window::kItemList;
using ui::main_window::kListFileDialog;

bool import_list_from_path(ui::WindowSurface& surface, const std::filesystem::path& path) {
    const std::optional<std::string> bytes = common::read_native_file(path);
    if (!bytes) {
        surface.message_box("宝贝列表文件读取失败："_gbk + common::gbk_path_text(path), "温馨提示："_gbk,
                            ui::MessageIcon::Warning);
        return false;
    }
    // The file was read, so the old rows are removed even when it yields no valid line.
    surface.delete_all_rows(kItemList);
    for (const ItemRow& row : parse_list_file(*bytes)) {
        add_item(surface, row);
    }
    refresh_count(surface);
    surface.message_box("已经成功导入宝贝列表！"_gbk, "温馨提示："_gbk);
    return true;
}

bool export_list_to_path(ui::WindowSurface& surface, const std::filesystem::path& path) {
    if (surface.row_count(kItemList) == 0) {
        // For an empty list no file is written and no message is shown.
        return true;
    }
    if (!common::write_native_file_atomically(path, format_list_file(all_rows(surface)))) {
        surface.message_box("宝贝列表文件写入失败："_gbk + common::gbk_path_text(path), {},
                            ui::MessageIcon::Warning);
        return false;
    }
    surface.message_box("宝贝列表已经成功导出！"_gbk);
    return true;
}

void on_import_clicked(ui::WindowSurface& surface) {
    const auto path = surface.file_dialog(kListFileDialog, ui::FileDialogMode::Open);
    if (path) {
        import_list_from_path(surface, *path);
    }
}

void on_export_clicked(ui::WindowSurface& surface) {
    // Checked before the dialog, so an empty list opens none.
    if (surface.row_count(kItemList) == 0) {
        return;
    }
    const auto path = surface.file_dialog(kListFileDialog, ui::FileDialogMode::Save);
    if (path) {
        export_list_to_path(surface, *path);
    }
}

}  // namespace quorvane::itemlist
