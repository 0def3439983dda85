// ListSelection: the rows of an ItemList that its view has selected, named by their keys. The selection is
// the view's (the desktop program's list view kItemList, keeps it in its selection model); the
// list commands read it (delete the selected rows, the list menu's current row) and a generation run marks
// the rows that succeeded in it. KeySelection is the selection of a list without a view (the tests, a
// program that shows no list).
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "itemlist/item_list.h"

namespace quorvane::itemlist {

class ListSelection {
  public:
    virtual ~ListSelection() = default;
    // The keys of the selected rows still in the list, in list order.
    virtual std::vector<RowKey> selected_keys() = 0;
    // Adds the row to the selection (other selected rows stay selected); a key no longer in the list is
    // ignored.
    virtual void select(RowKey key) = 0;
    // Removes the row from the selection (other selected rows stay selected).
    virtual void deselect(RowKey key) = 0;
};

// The current row: the first selected row in list order, or nothing when none is selected.
std::optional<RowKey> current_key(ListSelection& selection);

// Deletes exactly the selected rows ("删除"); nothing when none is selected.
void delete_selected(ItemList& items, ListSelection& selection);

// A selection held as a set of keys of one list. Thread-safe.
class KeySelection : public ListSelection {
  public:
    // `items` must outlive the selection.
    explicit KeySelection(const ItemList& items) : items_(items) {}

    std::vector<RowKey> selected_keys() override;
    void select(RowKey key) override;
    void deselect(RowKey key) override;

  private:
    const ItemList& items_;
    std::mutex mutex_;
    std::set<RowKey> keys_;
};

}  // namespace quorvane::itemlist
