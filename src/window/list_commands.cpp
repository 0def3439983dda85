/*
 * Imports and exports the item list file. The button handlers ask for a path through the shared
 * list-file dialog, then pass it to the path-taking functions. Those functions read or write the
 * file's raw bytes and report the outcome in a message box. An import replaces every row at once.
 */
#include "window/list_commands.h"

#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "itemlist/list_file.h"

namespace quorvane::window {

using namespace common::literals;
using ui::main_window::kListFileDialog;

bool import_list_from_path(ui::WindowSurface& surface, itemlist::ItemList& items,
                           const std::filesystem::path& path) {
    const std::optional<std::string> bytes = common::read_native_file(path);
    if (!bytes) {
        surface.message_box("宝贝列表文件读取失败："_gbk + common::gbk_path_text(path), "温馨提示："_gbk,
                            ui::MessageIcon::Warning);
        return false;
    }
    // The read succeeded, so the list is replaced wholesale, even by zero rows when nothing in the
    // file parses.
    items.replace_all(itemlist::parse_list_file(*bytes));
    surface.message_box("已经成功导入宝贝列表！"_gbk, "温馨提示："_gbk);
    return true;
}

bool export_list_to_path(ui::WindowSurface& surface, const itemlist::ItemList& items,
                         const std::filesystem::path& path) {
    const std::vector<itemlist::ItemRow> rows = items.rows();
    // An empty list writes nothing and counts as success, so an existing file of that name is left
    // untouched.
    if (rows.empty()) {
        return true;
    }
    if (!common::write_native_file_atomically(path, itemlist::format_list_file(rows))) {
        surface.message_box("宝贝列表文件写入失败："_gbk + common::gbk_path_text(path), {},
                            ui::MessageIcon::Warning);
        return false;
    }
    surface.message_box("宝贝列表已经成功导出！"_gbk);
    return true;
}

void on_import_clicked(ui::WindowSurface& surface, itemlist::ItemList& items) {
    const auto path = surface.file_dialog(kListFileDialog, ui::FileDialogMode::Open);
    if (path) {
        import_list_from_path(surface, items, *path);
    }
}

void on_export_clicked(ui::WindowSurface& surface, const itemlist::ItemList& items) {
    // Checked before the dialog so that an empty list opens none; export_list_to_path repeats the
    // check for callers that pass a path directly.
    if (items.row_count() == 0) {
        return;
    }
    const auto path = surface.file_dialog(kListFileDialog, ui::FileDialogMode::Save);
    if (path) {
        export_list_to_path(surface, items, *path);
    }
}

}  // namespace quorvane::window
