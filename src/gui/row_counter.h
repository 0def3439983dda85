// The counter beside the item list (kCountLabel, after "宝贝数："): the list's row count, following the list
// view's model, so every change of the list shows there however it was made (a command, a collection, a
// run's close, a restored list). GUI thread.
#pragma once

class QAbstractItemModel;
class QLabel;

namespace quorvane::gui {

// Shows the model's row count in `counter` now and after every change of its rows, for as long as both exist.
void follow_row_count(QAbstractItemModel& rows, QLabel& counter);

}  // namespace quorvane::gui
