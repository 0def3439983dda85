// Keeps the list view 超级列表框1 (kItemList) and the item list model (AppState::items) in step for the
// listing collection, while the view still holds rows of its own: the item list's other commands and
// generation still work on the view. Before a collection the model takes the view's rows; the rows the
// collection appends to the model are added to the view as they come. Goes once the view shows the model.
#pragma once

#include "itemlist/item_list.h"
#include "ui/window_surface.h"

namespace quorvane::gui {

class InterimListMirror {
  public:
    // Both must outlive the mirror. Used on the GUI thread.
    InterimListMirror(itemlist::ItemList& items, ui::WindowSurface& surface);
    ~InterimListMirror();
    InterimListMirror(const InterimListMirror&) = delete;
    InterimListMirror& operator=(const InterimListMirror&) = delete;

    // The model's rows become the view's rows.
    void load_from_view();

  private:
    itemlist::ItemList& items_;
    ui::WindowSurface& surface_;
    itemlist::ItemList::Subscription subscription_;
};

}  // namespace quorvane::gui
