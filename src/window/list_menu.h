// The item list's pop-up menu (kListMenu, "列表菜单") and its items. The current row is the first selected
// row of the view's selection (list_selection.h); with none selected the text used is empty.
#pragma once

#include <string_view>

#include "itemlist/item_list.h"
#include "itemlist/list_selection.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// Right mouse button on the list view (kItemList): shows kListMenu ("用IE打开宝贝链接",
// "用EXCEL打开宝贝列表", separator, "复制宝贝地址", "复制宝贝名称", "删除选中宝贝", separator).
void show_list_menu(ui::WindowSurface& surface);

// "复制宝贝地址" / "复制宝贝名称": the current row's address / name onto the clipboard.
void copy_address(ui::WindowSurface& surface, const itemlist::ItemList& items,
                  itemlist::ListSelection& selection);
void copy_name(ui::WindowSurface& surface, const itemlist::ItemList& items,
               itemlist::ListSelection& selection);

// "用IE打开宝贝链接": opens the current row's address with the default web browser.
void open_address(ui::WindowSurface& surface, const itemlist::ItemList& items,
                  itemlist::ListSelection& selection);

// "用EXCEL打开宝贝列表": writes the list as a spreadsheet "<run directory>/temp.xls" (titles "宝贝名称",
// "宝贝价格", "宝贝地址", "id" in row 1, one row per list row, every cell as text) and opens it with its
// associated program. Window events are handled while the spreadsheet is made. Without a spreadsheet
// converter a message says that no spreadsheet program is installed; a failed conversion says so too.
void open_in_excel(ui::WindowSurface& surface, const itemlist::ItemList& items,
                   std::string_view run_directory);

}  // namespace quorvane::window
