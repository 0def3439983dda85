/*
 * Free helpers that keep the list view kItemList and its counter kCountLabel in step through the
 * window surface. Rows are appended or deleted by index, and the counter is rewritten from the
 * surface's own row count.
 */
#include "itemlist/list_view.h"

#include <algorithm>
#include <string>

namespace quorvane::itemlist {

using ui::main_window::kCountLabel;
using ui::main_window::kItemList;

void add_item(ui::WindowSurface& surface, const ItemRow& row) {
    const int index = surface.insert_row(kItemList);
    surface.set_cell_text(kItemList, index, kNameColumn, row.name);
    // An empty price skips the write, so that cell keeps whatever insert_row left in it.
    if (!row.price.empty()) {
        surface.set_cell_text(kItemList, index, kPriceColumn, row.price);
    }
    surface.set_cell_text(kItemList, index, kAddressColumn, row.address);
    surface.set_cell_text(kItemList, index, kOfferIdColumn, row.offer_id);
}

void refresh_count(ui::WindowSurface& surface) {
    surface.write_text(kCountLabel, std::to_string(surface.row_count(kItemList)));
}

void delete_selected(ui::WindowSurface& surface) {
    std::vector<int> selected = surface.selected_rows(kItemList);
    // Example: with rows 2 and 5 selected, 5 goes first and 2 stays valid. In ascending order,
    // deleting 2 would first shift row 5 to 4.
    std::sort(selected.rbegin(), selected.rend());
    for (int row : selected) {
        surface.delete_row(kItemList, row);
    }
    refresh_count(surface);
}

void clear_list(ui::WindowSurface& surface) {
    surface.delete_all_rows(kItemList);
    // This is the same text refresh_count would write once all rows are gone.
    surface.write_text(kCountLabel, "0");
}

std::vector<ItemRow> all_rows(ui::WindowSurface& surface) {
    const int count = surface.row_count(kItemList);
    std::vector<ItemRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        rows.push_back({surface.cell_text(kItemList, row, kNameColumn),
                        surface.cell_text(kItemList, row, kPriceColumn),
                        surface.cell_text(kItemList, row, kAddressColumn),
                        surface.cell_text(kItemList, row, kOfferIdColumn)});
    }
    return rows;
}

}  // namespace quorvane::itemlist
