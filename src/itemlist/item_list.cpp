/*
 * Keeps the item list's rows in a vector of key-and-row entries guarded by one mutex, and reports
 * each change to observers as a ListChange. Each mutator takes the lock, changes entries_ and
 * calls notify_locked before releasing it. Observers therefore see changes in order, and
 * apply_change can replay them onto a mirror copy. Keys come from next_key_, which only grows, and
 * entries stay ordered by key, so lookups by key can use binary search.
 */
#include "itemlist/item_list.h"

#include <algorithm>

namespace quorvane::itemlist {

void apply_change(std::vector<ItemRow>& mirror, const ListChange& change) {
    switch (change.kind) {
        case ListChange::Kind::Appended:
            // The change's first is not read; the mirror must already hold as many rows as the
            // list did.
            mirror.insert(mirror.end(), change.rows.begin(), change.rows.end());
            break;
        case ListChange::Kind::Removed:
            // Highest first, so the indices still to remove do not move.
            for (auto index = change.indices.rbegin(); index != change.indices.rend(); ++index) {
                if (*index >= 0 && static_cast<std::size_t>(*index) < mirror.size()) {
                    mirror.erase(mirror.begin() + *index);
                }
            }
            break;
        case ListChange::Kind::Reset:
            mirror = change.rows;
            break;
        case ListChange::Kind::Updated:
            // An out-of-range index, or a change without a row, leaves the mirror as it was.
            if (change.first >= 0 && static_cast<std::size_t>(change.first) < mirror.size() &&
                !change.rows.empty()) {
                mirror[static_cast<std::size_t>(change.first)] = change.rows.front();
            }
            break;
    }
}

RowKey ItemList::append(const ItemRow& row) {
    // A one-row batch is never empty, so front() always holds its single key.
    return append(std::vector<ItemRow>{row}).front();
}

std::vector<RowKey> ItemList::append(const std::vector<ItemRow>& rows) {
    std::vector<RowKey> keys;
    // Returns before taking the lock, so an empty batch sends no notification.
    if (rows.empty()) {
        return keys;
    }
    keys.reserve(rows.size());
    std::lock_guard lock(mutex_);
    ListChange change;
    change.kind = ListChange::Kind::Appended;
    change.first = static_cast<int>(entries_.size());
    change.rows = rows;
    // Room for the whole batch, but never less than the vector's own doubling: rows appended one at a
    // time (the crawler's way) must not reallocate the list on every call.
    if (entries_.capacity() < entries_.size() + rows.size()) {
        // E.g. with size 8 and capacity 8, appending one row reserves max(9, 16) = 16, so the next
        // seven appends need no reallocation.
        entries_.reserve(std::max(entries_.size() + rows.size(), entries_.capacity() * 2));
    }
    for (const ItemRow& row : rows) {
        keys.push_back(next_key_);
        // Keys are handed out in row order and never twice, since next_key_ only increases.
        entries_.push_back({next_key_++, row});
    }
    change.keys = keys;
    notify_locked(change);
    return keys;
}

int ItemList::remove_at(const std::vector<int>& indices) {
    std::lock_guard lock(mutex_);
    std::vector<int> sorted;
    sorted.reserve(indices.size());
    for (int index : indices) {
        if (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) {
            sorted.push_back(index);
        }
    }
    // E.g. indices {5, 2, 2, 99} on six rows keep {2, 5}: the out-of-range one is dropped, then
    // the rest are sorted and deduplicated, as remove_sorted_locked requires.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return remove_sorted_locked(sorted);
}

int ItemList::remove(const std::vector<RowKey>& keys) {
    std::lock_guard lock(mutex_);
    std::vector<RowKey> wanted(keys);
    std::sort(wanted.begin(), wanted.end());
    std::vector<int> sorted;
    // Scanning the entries in order yields ascending indices; a duplicate or unknown key matches
    // no extra entry.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (std::binary_search(wanted.begin(), wanted.end(), entries_[i].key)) {
            sorted.push_back(static_cast<int>(i));
        }
    }
    return remove_sorted_locked(sorted);
}

int ItemList::remove_sorted_locked(const std::vector<int>& sorted_indices) {
    if (sorted_indices.empty()) {
        // With nothing to remove, no notification is sent.
        return 0;
    }
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (next < sorted_indices.size() && static_cast<std::size_t>(sorted_indices[next]) == i) {
            ++next;
            continue;
        }
        if (kept != i) {
            // Compacts in one pass and keeps the survivors' order: rows A B C D with indices {1,
            // 3} leave A C.
            entries_[kept] = std::move(entries_[i]);
        }
        ++kept;
    }
    entries_.resize(kept);
    ListChange change;
    change.kind = ListChange::Kind::Removed;
    // The indices refer to positions before the removal, as apply_change expects.
    change.indices = sorted_indices;
    notify_locked(change);
    return static_cast<int>(sorted_indices.size());
}

void ItemList::replace_all(const std::vector<ItemRow>& rows) {
    std::lock_guard lock(mutex_);
    entries_.clear();
    entries_.reserve(rows.size());
    ListChange change;
    change.kind = ListChange::Kind::Reset;
    change.rows = rows;
    change.keys.reserve(rows.size());
    for (const ItemRow& row : rows) {
        // Every row gets a fresh key, even one equal to a row already in the list, so keys held
        // from before stop resolving.
        change.keys.push_back(next_key_);
        entries_.push_back({next_key_++, row});
    }
    notify_locked(change);
}

bool ItemList::replace_at(int index, const ItemRow& row) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return false;
    }
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    // The key stays as it was, so the row keeps its place in key order.
    entry.row = row;
    ListChange change;
    change.kind = ListChange::Kind::Updated;
    change.first = index;
    change.rows = {row};
    change.keys = {entry.key};
    notify_locked(change);
    return true;
}

int ItemList::row_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

std::vector<ItemRow> ItemList::rows() const {
    // The rows are copied under the lock, so the caller gets a snapshot that later changes do not
    // touch.
    std::lock_guard lock(mutex_);
    std::vector<ItemRow> rows;
    rows.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        rows.push_back(entry.row);
    }
    return rows;
}

std::vector<RowKey> ItemList::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<RowKey> keys;
    keys.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        keys.push_back(entry.key);
    }
    return keys;
}

std::optional<ItemRow> ItemList::row_at(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return std::nullopt;
    }
    return entries_[static_cast<std::size_t>(index)].row;
}

std::optional<ItemRow> ItemList::row(RowKey key) const {
    std::lock_guard lock(mutex_);
    const auto found = find_locked(key);
    if (!found) {
        return std::nullopt;
    }
    return entries_[*found].row;
}

std::optional<int> ItemList::index_of(RowKey key) const {
    std::lock_guard lock(mutex_);
    const auto found = find_locked(key);
    if (!found) {
        return std::nullopt;
    }
    return static_cast<int>(*found);
}

std::string ItemList::offer_id_at(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return {};
    }
    return entries_[static_cast<std::size_t>(index)].row.offer_id;
}

ItemList::Subscription ItemList::subscribe(Observer observer) {
    std::lock_guard lock(mutex_);
    // Handles start at 1 and only grow, so an old handle never unsubscribes a newer observer.
    const Subscription subscription = next_subscription_++;
    observers_.emplace_back(subscription, std::move(observer));
    return subscription;
}

void ItemList::unsubscribe(Subscription subscription) {
    std::lock_guard lock(mutex_);
    // An unknown handle removes nothing.
    std::erase_if(observers_, [&](const auto& entry) { return entry.first == subscription; });
}

// Runs with mutex_ already held by the caller; observers are called in the order they subscribed.
void ItemList::notify_locked(const ListChange& change) {
    for (const auto& [subscription, observer] : observers_) {
        observer(change);
    }
}

std::optional<std::size_t> ItemList::find_locked(RowKey key) const {
    // Keys grow with the position a row was appended at and removals keep the order, so the entries
    // are sorted by key.
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                        [](const Entry& entry, RowKey wanted) { return entry.key < wanted; });
    // lower_bound gives the first key not below the one wanted; only an equal key means the row is
    // still in the list.
    if (found == entries_.end() || found->key != key) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - entries_.begin());
}

}  // namespace quorvane::itemlist
