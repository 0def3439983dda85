#include "gui/interim_list_mirror.h"

#include "itemlist/list_view.h"

namespace quorvane::gui {

InterimListMirror::InterimListMirror(itemlist::ItemList& items, ui::WindowSurface& surface)
    : items_(items), surface_(surface) {
    subscription_ = items_.subscribe([this](const itemlist::ListChange& change) {
        // Only appends come from the collection; a reset is the view's own rows coming in.
        if (change.kind == itemlist::ListChange::Kind::Appended) {
            for (const itemlist::ItemRow& row : change.rows) {
                itemlist::add_item(surface_, row);
            }
        }
    });
}

InterimListMirror::~InterimListMirror() {
    items_.unsubscribe(subscription_);
}

void InterimListMirror::load_from_view() {
    items_.replace_all(itemlist::all_rows(surface_));
}

}  // namespace quorvane::gui
