// The source watch's data for the page "货源监控", as Qt table models: the changes a check found
// (SourceWatchModel, one row per offer whose state is not unchanged) and the copy history's records
// (CopyHistoryModel). Both sort through a QSortFilterProxyModel on kSortRole, which gives prices and
// quantities as numbers. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "history/copy_history.h"
#include "history/source_watch.h"

namespace quorvane::gui {

// The role the pages' proxies sort on: a number for the price and quantity columns, the text elsewhere.
inline constexpr int kSortRole = Qt::UserRole + 1;

class SourceWatchModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { kOffer, kTitle, kOldPrice, kNewPrice, kStock, kState, kColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Takes one check: a change gets a row; an unchanged offer only counts.
    void add(const history::OfferCheck& check);
    void clear();
    // Every check taken (the changes and the unchanged ones), in the order they came.
    const std::vector<history::OfferCheck>& checks() const { return checks_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<history::OfferCheck> checks_;
    std::vector<std::size_t> changes_;  // indexes into checks_
};

class CopyHistoryModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column {
        kTime,
        kOffer,
        kTitle,
        kSourcePrice,
        kWrittenPrice,
        kQuantity,
        kShop,
        kPackage,
        kColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void set_records(std::vector<history::HistoryRecord> records);
    const std::vector<history::HistoryRecord>& records() const { return records_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<history::HistoryRecord> records_;
};

}  // namespace quorvane::gui
