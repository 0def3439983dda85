// The item list's table model: changes made on other threads reach the view on the GUI thread in the
// list's order, a change made on the GUI thread shows at once, and the view's selection stays on its rows
// while rows before them go.
#include "gui/item_list_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>
#include <chrono>
#include <thread>
#include <vector>

#include "common/encoding.h"

namespace quorvane::gui {
namespace {

itemlist::ItemRow row_with(int id) {
    return {common::utf8_to_gbk("宝贝" + std::to_string(id)), "", "http://x/" + std::to_string(id),
            std::to_string(id)};
}

std::vector<QString> shown_ids(const ItemListModel& model) {
    std::vector<QString> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.push_back(model.data(model.index(row, itemlist::kOfferIdColumn)).toString());
    }
    return ids;
}

std::vector<QString> list_ids(const itemlist::ItemList& list) {
    std::vector<QString> ids;
    for (const auto& row : list.rows()) {
        ids.push_back(QString::fromStdString(row.offer_id));
    }
    return ids;
}

TEST(ItemListModel, ChangesOfOtherThreadsArriveInOrderOnTheGuiThread) {
    itemlist::ItemList list;
    list.append(row_with(1));
    ItemListModel model(list);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, itemlist::kNameColumn)).toString(), QStringLiteral("宝贝1"));

    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 100; ++i) {
                list.append(row_with(1000 * (t + 1) + i));
                if (i % 4 == 0) {
                    list.remove_at({0});
                }
                if (i % 10 == 0) {
                    list.replace_at(1, row_with(7));
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Nothing of another thread's changes is mirrored before the GUI thread takes them.
    QApplication::processEvents();
    EXPECT_EQ(shown_ids(model), list_ids(list));

    // A change on the GUI thread shows at once.
    list.remove_at({0, 1});
    EXPECT_EQ(shown_ids(model), list_ids(list));
    list.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ItemListModel, TheSelectionStaysOnItsRowsAndKeysFindTheirRows) {
    itemlist::ItemList list;
    const auto keys = list.append({row_with(1), row_with(2), row_with(3), row_with(4)});
    QTreeView view;
    auto* model = new ItemListModel(list, &view);
    view.setModel(model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.selectionModel()->select(model->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Removed on another thread, and not yet mirrored: row_of brings the view up to date first.
    std::thread([&] { list.remove({keys[0], keys[1]}); }).join();
    EXPECT_EQ(model->row_of(keys[2]), 0);
    EXPECT_FALSE(model->row_of(keys[1]));
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().front().row(), 0);
    EXPECT_EQ(model->key_at(1), keys[3]);
    EXPECT_FALSE(model->key_at(2));
}

}  // namespace
}  // namespace quorvane::gui
