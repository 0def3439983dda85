/*
 * Serves two read-only Qt tables from vectors held in memory. SourceWatchModel keeps every check
 * it is given but shows a row only for checks whose state is not Unchanged, and reaches them
 * through a list of indexes. CopyHistoryModel shows a vector of history records that is replaced
 * as a whole. Both answer only the display role and kSortRole, and their price and quantity
 * columns go through number_or_text, so a proxy sorting on kSortRole orders them as numbers.
 */
#include "gui/source_watch_models.h"

#include "gui/qt_text.h"

namespace quorvane::gui {

namespace {

// A price or quantity sorts as its number; a text that is none (empty) sorts first.
QVariant number_or_text(const std::string& gbk, int role) {
    // For the sort role the text is parsed as a number, e.g. "12.50" gives 12.5. Text that does
    // not parse gives -1.0, which sorts below any price of zero or more.
    if (role == kSortRole) {
        bool ok = false;
        const double value =
            QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size())).toDouble(&ok);
        return ok ? QVariant(value) : QVariant(-1.0);
    }
    return from_gbk(gbk);
}

QVariant header(const char* const* captions, int count, int section, Qt::Orientation orientation, int role) {
    // Vertical headers, other roles and sections outside the caption table get an empty variant;
    // the count check keeps captions from being read past their end.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= count) {
        return {};
    }
    return QString::fromUtf8(captions[section]);
}

}  // namespace

void SourceWatchModel::add(const history::OfferCheck& check) {
    // Every check is kept, unchanged ones included, because checks() hands the whole run to the
    // report and the totals.
    checks_.push_back(check);
    if (check.state == history::CheckState::Unchanged) {
        return;
    }
    // The new row goes after the last shown one: with 3 changes shown it is row 3. beginInsertRows
    // comes before the push and endInsertRows after it, so views and proxies see the count change
    // at the right moment.
    const int row = static_cast<int>(changes_.size());
    beginInsertRows({}, row, row);
    // This stores an index rather than a pointer, because pushing onto checks_ may move its
    // elements.
    changes_.push_back(checks_.size() - 1);
    endInsertRows();
}

void SourceWatchModel::clear() {
    beginResetModel();
    checks_.clear();
    changes_.clear();
    endResetModel();
}

int SourceWatchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(changes_.size());
}

int SourceWatchModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SourceWatchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != kSortRole)) {
        return {};
    }
    // index.row() counts shown changes, not checks; changes_ maps the row to its check.
    const history::OfferCheck& check = checks_[changes_[static_cast<std::size_t>(index.row())]];
    const generation::CopiedOffer& copied = check.record.offer;
    switch (index.column()) {
        case kOffer:
            return from_gbk(copied.offer_id);
        case kTitle:
            // The new title is shown only when the check's state is Title; every other state keeps
            // the copied title.
            return from_gbk(check.state == history::CheckState::Title ? check.title : copied.title);
        case kOldPrice:
            return number_or_text(copied.source_price, role);
        case kNewPrice:
            return number_or_text(check.price, role);
        case kStock:
            if (role == kSortRole) {
                return number_or_text(check.quantity, role);
            }
            // Old and new quantities are both shown, e.g. copied "5" and checked "3" give "5 ->
            // 3". An equal or empty new quantity shows only the copied one, while sorting goes by
            // the new quantity alone.
            return check.quantity == copied.quantity || check.quantity.empty()
                       ? from_gbk(copied.quantity)
                       : from_gbk(copied.quantity + " -> " + check.quantity);
        case kState:
            return QString::fromLatin1(history::state_word(check.state).data(),
                                       static_cast<qsizetype>(history::state_word(check.state).size()));
        default:
            return {};
    }
}

QVariant SourceWatchModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The captions follow the Column enum's order, one for each column before kColumnCount.
    static const char* const kCaptions[] = {"宝贝ID", "标题", "原价", "新价", "库存", "状态"};
    return header(kCaptions, kColumnCount, section, orientation, role);
}

void CopyHistoryModel::set_records(std::vector<history::HistoryRecord> records) {
    beginResetModel();
    // Every row is replaced inside one model reset, so attached views and proxies rebuild from the
    // new vector.
    records_ = std::move(records);
    endResetModel();
}

int CopyHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int CopyHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CopyHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != kSortRole)) {
        return {};
    }
    const history::HistoryRecord& record = records_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case kTime:
            return from_gbk(record.copied_at);
        case kOffer:
            return from_gbk(record.offer.offer_id);
        case kTitle:
            return from_gbk(record.offer.title);
        case kSourcePrice:
            return number_or_text(record.offer.source_price, role);
        case kWrittenPrice:
            return number_or_text(record.offer.written_price, role);
        case kQuantity:
            return number_or_text(record.offer.quantity, role);
        case kShop:
            return from_gbk(record.offer.shop);
        case kPackage:
            return from_gbk(record.package);
        default:
            return {};
    }
}

QVariant CopyHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kCaptions[] = {"复制时间", "宝贝ID", "标题", "原价",
                                            "写入价格", "库存",   "店铺", "数据包"};
    return header(kCaptions, kColumnCount, section, orientation, role);
}

}  // namespace quorvane::gui
