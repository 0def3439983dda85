// ItemListModel: the item list (itemlist::ItemList) as a Qt table model, for the list view kItemList
// (kItemList). The ItemList owns the rows; this adapter keeps a copy of their texts for the view, in step
// through the list's change notifications.
//
// Threads. The model lives on the GUI thread. A change made there is mirrored at once; a change made on
// another thread (a generation run's close removes its rows on a worker) is queued and mirrored on the
// GUI thread at its next turn, always in the order the list made the changes. sync() mirrors whatever is
// still queued, so the view's row numbers are the list's before a GUI-thread reader uses them.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "itemlist/item_list.h"

namespace quorvane::gui {

class ItemListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // `list` must outlive the model.
    explicit ItemListModel(itemlist::ItemList& list, QObject* parent = nullptr);
    ~ItemListModel() override;

    itemlist::ItemList& list() { return list_; }

    // Mirrors the changes still queued. GUI thread.
    void sync();
    // The key of the view's row `row`, or nothing. GUI thread.
    std::optional<itemlist::RowKey> key_at(int row) const;
    // The view's row of the list row with `key` (after sync()), or nothing when it has left the list.
    std::optional<int> row_of(itemlist::RowKey key);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    struct ViewRow {
        itemlist::RowKey key = 0;
        std::array<QString, itemlist::kColumnCount> cells;
    };
    static ViewRow view_row(itemlist::RowKey key, const itemlist::ItemRow& row);
    // Called by the list, on the thread that made the change, with the list's lock held.
    void on_change(const itemlist::ListChange& change);
    void apply(const itemlist::ListChange& change);

    itemlist::ItemList& list_;
    itemlist::ItemList::Subscription subscription_ = 0;
    std::vector<ViewRow> rows_;

    std::mutex pending_mutex_;
    std::deque<itemlist::ListChange> pending_;
    bool sync_posted_ = false;
};

}  // namespace quorvane::gui
