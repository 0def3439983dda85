/*
 * Mirrors an ItemList into a Qt table model. Each list change reaches on_change, which queues it
 * under pending_mutex_. On the GUI thread the queue is applied at once by sync(); from another
 * thread, a single queued call to sync() is posted. apply() turns each change into the matching
 * begin/end row calls on rows_, the model's own copy of the row texts converted from GBK. Every
 * change passes through this one queue, so rows_ follows the list in the list's order whichever
 * thread made the change.
 */
#include "gui/item_list_model.h"

#include <QThread>

#include "gui/qt_text.h"

namespace quorvane::gui {

using itemlist::ListChange;

ItemListModel::ItemListModel(itemlist::ItemList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    subscription_ = list_.subscribe([this](const ListChange& change) { on_change(change); });
    // The rows the list held before the model existed (the subscription sees only later changes).
    ListChange initial;
    initial.kind = ListChange::Kind::Reset;
    initial.rows = list_.rows();
    initial.keys = list_.keys();
    if (initial.rows.size() == initial.keys.size()) {
        for (std::size_t i = 0; i < initial.rows.size(); ++i) {
            rows_.push_back(view_row(initial.keys[i], initial.rows[i]));
        }
    }
}

ItemListModel::~ItemListModel() {
    list_.unsubscribe(subscription_);
}

ItemListModel::ViewRow ItemListModel::view_row(itemlist::RowKey key, const itemlist::ItemRow& row) {
    return {key, {from_gbk(row.name), from_gbk(row.price), from_gbk(row.address), from_gbk(row.offer_id)}};
}

void ItemListModel::on_change(const ListChange& change) {
    bool post = false;
    {
        std::lock_guard lock(pending_mutex_);
        pending_.push_back(change);
        // sync_posted_ makes a burst of worker-thread changes post only one sync(), which then
        // takes them all.
        if (QThread::currentThread() != thread() && !sync_posted_) {
            sync_posted_ = true;
            post = true;
        }
    }
    // A GUI-thread change also drains any worker changes queued before it, so the order is kept.
    if (QThread::currentThread() == thread()) {
        sync();
    } else if (post) {
        QMetaObject::invokeMethod(
            this, [this] { sync(); }, Qt::QueuedConnection);
    }
}

void ItemListModel::sync() {
    std::deque<ListChange> changes;
    {
        std::lock_guard lock(pending_mutex_);
        // Swapping under the lock lets the changes be applied without holding it, while workers
        // can keep queuing new ones.
        changes.swap(pending_);
        sync_posted_ = false;
    }
    for (const ListChange& change : changes) {
        apply(change);
    }
}

void ItemListModel::apply(const ListChange& change) {
    switch (change.kind) {
        case ListChange::Kind::Appended: {
            // A change whose rows and keys do not pair up is dropped whole.
            if (change.rows.empty() || change.rows.size() != change.keys.size()) {
                return;
            }
            const int first = static_cast<int>(rows_.size());
            beginInsertRows({}, first, first + static_cast<int>(change.rows.size()) - 1);
            for (std::size_t i = 0; i < change.rows.size(); ++i) {
                rows_.push_back(view_row(change.keys[i], change.rows[i]));
            }
            endInsertRows();
            return;
        }
        case ListChange::Kind::Removed:
            // Highest first, so the rows still to remove keep their numbers; runs of rows go together.
            for (auto index = change.indices.rbegin(); index != change.indices.rend();) {
                int last = *index;
                int first = last;
                ++index;
                while (index != change.indices.rend() && *index == first - 1) {
                    first = *index;
                    ++index;
                }
                // A run reaching outside rows_ is skipped; the other runs are still removed.
                if (first < 0 || last >= static_cast<int>(rows_.size())) {
                    continue;
                }
                beginRemoveRows({}, first, last);
                rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
                endRemoveRows();
            }
            return;
        case ListChange::Kind::Reset:
            beginResetModel();
            rows_.clear();
            if (change.rows.size() == change.keys.size()) {
                rows_.reserve(change.rows.size());
                for (std::size_t i = 0; i < change.rows.size(); ++i) {
                    rows_.push_back(view_row(change.keys[i], change.rows[i]));
                }
            }
            endResetModel();
            return;
        case ListChange::Kind::Updated:
            // An update replaces one row, the one at change.first, with the change's first row and
            // key.
            if (change.first < 0 || change.first >= static_cast<int>(rows_.size()) || change.rows.empty() ||
                change.keys.empty()) {
                return;
            }
            rows_[static_cast<std::size_t>(change.first)] =
                view_row(change.keys.front(), change.rows.front());
            Q_EMIT dataChanged(index(change.first, 0), index(change.first, itemlist::kColumnCount - 1));
            return;
    }
}

std::optional<itemlist::RowKey> ItemListModel::key_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(row)].key;
}

std::optional<int> ItemListModel::row_of(itemlist::RowKey key) {
    // Queued changes are applied first, so the row number found is the current one.
    sync();
    // Keys grow in list order and the mirror keeps that order.
    const auto found =
        std::lower_bound(rows_.begin(), rows_.end(), key,
                         [](const ViewRow& row, itemlist::RowKey wanted) { return row.key < wanted; });
    // lower_bound lands on a bigger key when the wanted one has been removed; that is reported as
    // nothing.
    if (found == rows_.end() || found->key != key) {
        return std::nullopt;
    }
    return static_cast<int>(found - rows_.begin());
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : itemlist::kColumnCount;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size()) ||
        index.column() < 0 || index.column() >= itemlist::kColumnCount) {
        return {};
    }
    return rows_[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column())];
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QString kTitles[itemlist::kColumnCount] = {QStringLiteral("名称"), QStringLiteral("价格"),
                                                            QStringLiteral("宝贝地址"), QStringLiteral("ID")};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= itemlist::kColumnCount) {
        return {};
    }
    return kTitles[section];
}

}  // namespace quorvane::gui
