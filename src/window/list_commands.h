// The item list's file commands: import and export of the list file. They work on the rows
// (itemlist::ItemList); the window shows the messages and the list-file dialog. The
// *_path forms take the file's path in the file system's own bytes (a command-line argument, a dialog's
// answer); the on_*_clicked forms show the list-file dialog first (the import and export buttons:
// kImportButton, and kExportButton). A path appears in a message only for showing.
#pragma once

#include <filesystem>

#include "itemlist/item_list.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// Replaces the whole list by the rows of the file (even when it holds no valid line) and shows
// "已经成功导入宝贝列表！". A file that cannot be read leaves the list as it was, shows a message naming the
// path, and returns false.
bool import_list_from_path(ui::WindowSurface& surface, itemlist::ItemList& items,
                           const std::filesystem::path& path);

// Writes the list to the file, replacing any file of that name, and shows "宝贝列表已经成功导出！". An
// empty list writes nothing and returns true. A failed write shows a message naming the path and returns
// false.
bool export_list_to_path(ui::WindowSurface& surface, const itemlist::ItemList& items,
                         const std::filesystem::path& path);

// The button handlers: ask for the file with the list-file dialog (kListFileDialog); a cancelled
// dialog changes nothing. Exporting an empty list opens no dialog.
void on_import_clicked(ui::WindowSurface& surface, itemlist::ItemList& items);
void on_export_clicked(ui::WindowSurface& surface, const itemlist::ItemList& items);

}  // namespace quorvane::window
