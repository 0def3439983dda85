// The item list as shown in the list view 超级列表框1 (kItemList) with its counter 透明标签4 (kCountLabel):
// helpers that read and write the rows there through the window surface. The rows themselves belong in
// itemlist::ItemList (item_list.h); these helpers remain for the callers not yet moved onto it.
#pragma once

#include <vector>

#include "itemlist/item_row.h"
#include "ui/window_surface.h"

namespace quorvane::itemlist {

// Appends one row with the four texts. Does not refresh the counter.
void add_item(ui::WindowSurface& surface, const ItemRow& row);

// Writes the row count into the counter label.
void refresh_count(ui::WindowSurface& surface);

// Deletes exactly the selected rows (highest first, so the numbers still to delete do not move), then
// refreshes the counter. With nothing selected only the counter is rewritten.
void delete_selected(ui::WindowSurface& surface);

// Deletes all rows and sets the counter to "0".
void clear_list(ui::WindowSurface& surface);

// All rows in list order.
std::vector<ItemRow> all_rows(ui::WindowSurface& surface);

}  // namespace quorvane::itemlist
