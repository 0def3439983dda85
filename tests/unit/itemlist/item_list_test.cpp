/*
 * Tests ItemList, whose rows keep stable keys across appends, removals by index or key,
 * replacements and clears, each announced to subscribers as a ListChange. MirrorView rebuilds its
 * own copy of the rows from those changes alone through apply_change. When that copy equals
 * rows(), the notifications described exactly what happened, and the last test checks this with
 * four threads at once. Other tests check that keys follow their rows and are not reused after a
 * reset, and that a call which changes nothing notifies nobody.
 */
#include "itemlist/item_list.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane::itemlist {
namespace {

// Fields are in ItemRow order (name, price, address, offer id), here with an empty price.
ItemRow row_named(const std::string& id) {
    return {"name" + id, "", "addr" + id, id};
}

std::vector<std::string> offer_ids(const std::vector<ItemRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) {
        ids.push_back(row.offer_id);
    }
    return ids;
}

// A view's copy, kept in step through the notifications alone.
struct MirrorView {
    // Subscribes on construction and unsubscribes in the destructor, because the callback captures
    // this and writes into rows.
    explicit MirrorView(ItemList& list) : list(list) {
        subscription = list.subscribe([this](const ListChange& change) { apply_change(rows, change); });
    }
    ~MirrorView() { list.unsubscribe(subscription); }
    ItemList& list;
    ItemList::Subscription subscription;
    std::vector<ItemRow> rows;
};

TEST(ItemListTest, OperationsKeepOrderAndTheMirrorInStep) {
    ItemList list;
    MirrorView view(list);
    list.append({row_named("1"), row_named("2"), row_named("3"), row_named("4")});
    list.append(row_named("5"));
    // Returns 2: the repeated 1 counts once, and 99 and -1 are out of range and ignored. Indices 1
    // and 3 (offers 2 and 4) go, leaving 1, 3 and 5.
    EXPECT_EQ(list.remove_at({3, 1, 1, 99, -1}), 2);
    EXPECT_EQ(offer_ids(list.rows()), (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_EQ(view.rows, list.rows());
    EXPECT_EQ(list.offer_id_at(2), "5");
    // Out of range, offer_id_at gives the empty text and row_at gives nothing.
    EXPECT_EQ(list.offer_id_at(3), "");
    EXPECT_FALSE(list.row_at(-1));

    list.replace_all({row_named("9")});
    EXPECT_EQ(view.rows, list.rows());
    list.clear();
    EXPECT_EQ(list.row_count(), 0);
    EXPECT_TRUE(view.rows.empty());
}

TEST(ItemListTest, KeysFollowTheirRowsAndNeverComeBack) {
    ItemList list;
    // remove_at({0}) below drops offer 1. keys[2] still finds offer 3, which has moved to index 1.
    const auto keys = list.append({row_named("1"), row_named("2"), row_named("3")});
    list.remove_at({0});
    EXPECT_FALSE(list.row(keys[0]));
    EXPECT_EQ(list.index_of(keys[2]), 1);
    EXPECT_EQ(list.row(keys[1])->offer_id, "2");

    // Removing by key removes exactly those rows, even after others moved.
    list.append(row_named("4"));
    // Returns 1: keys[0] left the list earlier, so only offer 3 goes, even though offer 4 was
    // appended after it.
    EXPECT_EQ(list.remove({keys[2], keys[0]}), 1);
    EXPECT_EQ(offer_ids(list.rows()), (std::vector<std::string>{"2", "4"}));

    // A cleared list hands out new keys: an old key never names a new row.
    list.replace_all({row_named("2")});
    EXPECT_FALSE(list.row(keys[1]));
}

// A view that keeps keys beside its rows learns them from the changes alone; an update keeps the key.
TEST(ItemListTest, ChangesCarryTheKeysOfTheirRows) {
    ItemList list;
    MirrorView view(list);
    std::vector<RowKey> mirrored;
    list.subscribe([&](const ListChange& change) {
        if (change.kind == ListChange::Kind::Appended) {
            mirrored.insert(mirrored.end(), change.keys.begin(), change.keys.end());
        } else if (change.kind == ListChange::Kind::Reset) {
            mirrored = change.keys;
        } else if (change.kind == ListChange::Kind::Updated) {
            // An Updated change carries the key already mirrored at its index, which shows that
            // replace_at keeps the row's key.
            EXPECT_EQ(change.keys, std::vector<RowKey>{mirrored[static_cast<std::size_t>(change.first)]});
        }
    });
    list.append({row_named("1"), row_named("2")});
    EXPECT_EQ(mirrored, list.keys());
    EXPECT_TRUE(list.replace_at(1, row_named("7")));
    // Index 2 is one past the end of this two-row list, so nothing is replaced and no change is
    // sent.
    EXPECT_FALSE(list.replace_at(2, row_named("8")));
    EXPECT_EQ(offer_ids(view.rows), (std::vector<std::string>{"1", "7"}));
    EXPECT_EQ(list.index_of(mirrored[1]), 1);
    list.replace_all({row_named("3")});
    EXPECT_EQ(mirrored, list.keys());
}

// Each call here changes nothing: an empty append, a removal from an empty list, and a key never
// handed out. None may notify.
TEST(ItemListTest, NothingChangedNotifiesNobody) {
    ItemList list;
    int changes = 0;
    list.subscribe([&](const ListChange&) { ++changes; });
    list.append(std::vector<ItemRow>{});
    list.remove_at({0});
    list.remove({42});
    EXPECT_EQ(changes, 0);
}

// Each of four threads appends 200 rows and removes the first row whenever i is a multiple of 3
// (67 times). The mirror can only match rows() if changes reached it in the order they were
// applied.
TEST(ItemListTest, ConcurrentChangesReachTheObserverInTheirOrder) {
    ItemList list;
    MirrorView view(list);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 200; ++i) {
                list.append(row_named(std::to_string(t * 1000 + i)));
                if (i % 3 == 0) {
                    list.remove_at({0});
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(view.rows, list.rows());
}

}  // namespace
}  // namespace quorvane::itemlist
