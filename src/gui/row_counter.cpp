/*
 * Mirrors a model's row count into a label on every insert, removal and reset of its rows.
 */
#include "gui/row_counter.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QPointer>

namespace quorvane::gui {

void follow_row_count(QAbstractItemModel& rows, QLabel& counter) {
    // The QPointer guards make the update do nothing once the model or the label has been deleted.
    const auto show = [rows = QPointer<QAbstractItemModel>(&rows), label = QPointer<QLabel>(&counter)] {
        if (rows != nullptr && label != nullptr) {
            label->setText(QString::number(rows->rowCount()));
        }
    };
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &counter, show);
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, &counter, show);
    QObject::connect(&rows, &QAbstractItemModel::modelReset, &counter, show);
    // Fills the label now, since the signals fire only on later changes.
    show();
}

}  // namespace quorvane::gui
