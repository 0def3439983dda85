// The item list's import and export commands. The *_path forms take the file's path in the file system's
// own bytes (a command-line argument, a dialog's answer); the on_*_clicked forms show the list-file dialog
// first (the import and export buttons: kImportButton, 添加到列表1, and kExportButton, 按钮8). A path appears
// in a message only for showing.
#pragma once

#include <filesystem>

#include "ui/window_surface.h"

namespace quorvane::itemlist {

// Replaces the whole list by the rows of the file (even when it holds no valid line), refreshes the counter
// and shows "已经成功导入宝贝列表！". A file that cannot be read leaves the list as it was, shows a message
// naming the path, and returns false.
bool import_list_from_path(ui::WindowSurface& surface, const std::filesystem::path& path);

// Writes the list to the file, replacing any file of that name, and shows "宝贝列表已经成功导出！". An
// empty list writes nothing and returns true. A failed write shows a message naming the path and returns
// false.
bool export_list_to_path(ui::WindowSurface& surface, const std::filesystem::path& path);

// The button handlers: ask for the file with the list-file dialog (kListFileDialog, 通用对话框2); a cancelled
// dialog changes nothing. Exporting an empty list opens no dialog.
void on_import_clicked(ui::WindowSurface& surface);
void on_export_clicked(ui::WindowSurface& surface);

}  // namespace quorvane::itemlist
