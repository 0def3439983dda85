/*
 * Selection helpers that work over any ListSelection, plus KeySelection. KeySelection keeps a key
 * set under a mutex and filters it against the list's current keys on every read, so deleted rows
 * drop out without being deselected.
 */
#include "itemlist/list_selection.h"

namespace quorvane::itemlist {

std::optional<RowKey> current_key(ListSelection& selection) {
    const std::vector<RowKey> keys = selection.selected_keys();
    if (keys.empty()) {
        return std::nullopt;
    }
    return keys.front();
}

void delete_selected(ItemList& items, ListSelection& selection) {
    const std::vector<RowKey> keys = selection.selected_keys();
    if (!keys.empty()) {
        items.remove(keys);
    }
}

// The list's keys are fetched before the lock is taken. The loop walks those keys, so the result
// follows list order rather than the set's order.
std::vector<RowKey> KeySelection::selected_keys() {
    const std::vector<RowKey> in_list = items_.keys();
    std::lock_guard lock(mutex_);
    std::vector<RowKey> selected;
    for (const RowKey key : in_list) {
        if (keys_.count(key) != 0) {
            selected.push_back(key);
        }
    }
    return selected;
}

void KeySelection::select(RowKey key) {
    if (!items_.index_of(key)) {
        return;
    }
    std::lock_guard lock(mutex_);
    keys_.insert(key);
}

void KeySelection::deselect(RowKey key) {
    std::lock_guard lock(mutex_);
    keys_.erase(key);
}

}  // namespace quorvane::itemlist
