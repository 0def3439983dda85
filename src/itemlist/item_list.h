// ItemList: the item list's rows, owned here rather than by any view. An ordered list of ItemRow, safe to
// use from any thread; the list view of the desktop program, the command-line program and the tests all
// work on it.
//
// Every row gets a RowKey when it enters the list, unique for the list's lifetime and never reused, so a
// run can name its rows while other rows come and go (a deleted row's key simply no longer resolves).
//
// Observers are told of every change in the order the changes were made. An observer runs on the thread
// that made the change, with the list's lock held: it must not call back into the list and must not wait
// for another thread that might; a view that lives on another thread copies what the change carries and
// queues it to its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "itemlist/item_row.h"

namespace quorvane::itemlist {

using RowKey = std::uint64_t;

// What one change did, in enough detail for a view to mirror it.
struct ListChange {
    enum class Kind {
        Appended,  // `rows` were added at the end, starting at index `first`
        Removed,   // the rows at `indices` (ascending, as they were before the change) were removed
        Reset,     // the whole list was replaced by `rows` (possibly empty)
        Updated,   // the row at index `first` now holds `rows[0]` (its key unchanged)
    };
    Kind kind = Kind::Reset;
    int first = 0;
    std::vector<ItemRow> rows;
    std::vector<RowKey> keys;  // Appended, Reset: the key of each row in `rows`; Updated: the row's key
    std::vector<int> indices;
};

// Applies a change to a copy of the rows as they were before it: how a view keeps its own copy in step.
void apply_change(std::vector<ItemRow>& mirror, const ListChange& change);

class ItemList {
  public:
    using Observer = std::function<void(const ListChange&)>;
    using Subscription = int;

    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    // Appends rows at the end and returns the key of each, in order. Appending nothing notifies nobody.
    RowKey append(const ItemRow& row);
    std::vector<RowKey> append(const std::vector<ItemRow>& rows);

    // Removes the rows at these indices (any order; duplicates and indices out of range are ignored).
    // Returns how many rows went.
    int remove_at(const std::vector<int>& indices);
    // Removes the rows with these keys; keys no longer in the list are ignored. Returns how many went.
    int remove(const std::vector<RowKey>& keys);
    // Replaces the row at `index`, keeping its key; false when there is no such row.
    bool replace_at(int index, const ItemRow& row);
    // Replaces every row (an empty vector clears the list). Always notifies.
    void replace_all(const std::vector<ItemRow>& rows);
    void clear() { replace_all({}); }

    int row_count() const;
    std::vector<ItemRow> rows() const;
    std::vector<RowKey> keys() const;
    // The row at `index`, or nothing when there is none.
    std::optional<ItemRow> row_at(int index) const;
    // The row with `key`, or nothing when it has left the list.
    std::optional<ItemRow> row(RowKey key) const;
    // The current index of the row with `key`, or nothing when it has left the list.
    std::optional<int> index_of(RowKey key) const;
    // The offer id of the row at `index`; empty when there is no such row.
    std::string offer_id_at(int index) const;

    // Registers an observer (see the file comment); returns the handle to unsubscribe with.
    Subscription subscribe(Observer observer);
    void unsubscribe(Subscription subscription);

  private:
    struct Entry {
        RowKey key;
        ItemRow row;
    };

    // Removes the entries whose index is in `sorted_indices` (ascending, unique, in range) and notifies.
    int remove_sorted_locked(const std::vector<int>& sorted_indices);
    void notify_locked(const ListChange& change);
    std::optional<std::size_t> find_locked(RowKey key) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    RowKey next_key_ = 1;
    std::vector<std::pair<Subscription, Observer>> observers_;
    Subscription next_subscription_ = 1;
};

}  // namespace quorvane::itemlist
