/*
 * Writes a row count as decimal text into kCountLabel; the list overload only forwards
 * items.row_count(), so both paths show the same text.
 */
#include "window/row_count.h"

#include <string>

namespace quorvane::window {

void show_row_count(ui::WindowSurface& surface, const itemlist::ItemList& items) {
    show_row_count(surface, items.row_count());
}

void show_row_count(ui::WindowSurface& surface, int row_count) {
    surface.write_text(ui::main_window::kCountLabel, std::to_string(row_count));
}

}  // namespace quorvane::window
