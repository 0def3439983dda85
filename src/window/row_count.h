// The row counter (kCountLabel, after "宝贝数："): the one writer of it. It shows the item list's
// row count; each path that changes the list shows the count once it has changed it.
#pragma once

#include "itemlist/item_list.h"
#include "ui/window_surface.h"

namespace quorvane::window {

void show_row_count(ui::WindowSurface& surface, const itemlist::ItemList& items);
// For a reporter that is told the count rather than given the list.
void show_row_count(ui::WindowSurface& surface, int row_count);

}  // namespace quorvane::window
