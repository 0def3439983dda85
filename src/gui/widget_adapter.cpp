/*
 * Reads and writes the window surface's text, flag and number properties on Qt widgets, choosing
 * the Qt call by trying qobject_cast against one widget class after another. It also handles the
 * selection of list views backed by ItemListModel. Picture, Placeholder and a window's Caption are
 * settled before the class tests. A widget that matches no class falls back to its window title
 * for text, and to 0, -1 or false for numbers and flags. Tables exchange their cells as one text
 * of CRLF rows with tab-separated cells, and list selections are exchanged as row keys.
 */
#include "gui/widget_adapter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "gui/item_list_model.h"
#include "gui/qt_text.h"

namespace quorvane::gui {

using ui::FlagProperty;
using ui::NumberProperty;
using ui::TextProperty;

namespace {

// The list view and its item list model; nothing for another widget or a view without that model.
struct ListView {
    QAbstractItemView* view = nullptr;
    ItemListModel* model = nullptr;
    // This is true only when the view's model is an ItemListModel; a view over any other model
    // counts as no list.
    explicit operator bool() const { return model != nullptr; }
};

ListView as_list(QWidget& list) {
    auto* view = qobject_cast<QAbstractItemView*>(&list);
    if (view == nullptr) {
        return {};
    }
    return {view, qobject_cast<ItemListModel*>(view->model())};
}

// A table's cells as text: a row a line (CR LF), the cells separated by TAB.
QString table_text(const QTableWidget& table) {
    QStringList rows;
    // Example: a 2 by 2 table holding a, b, c and d gives "a\tb\r\nc\td". A cell with no item adds
    // empty text between the tabs.
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            cells << (item != nullptr ? item->text() : QString());
        }
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows.join(QStringLiteral("\r\n"));
}

// Fills the table's cells from such text; cells the text does not reach are emptied.
void set_table_text(QTableWidget& table, const QString& text) {
    // The table's size never changes, so rows and cells beyond it are dropped. For example, "x\ty"
    // on a 2 by 2 table puts x and y in row 0 and empties row 1.
    const QStringList rows = text.split(QStringLiteral("\r\n"));
    for (int row = 0; row < table.rowCount(); ++row) {
        const QStringList cells = row < rows.size() ? rows[row].split(QLatin1Char('\t')) : QStringList();
        for (int column = 0; column < table.columnCount(); ++column) {
            // Each cell gets a new item, which replaces the item that was there before.
            table.setItem(row, column,
                          new QTableWidgetItem(column < cells.size() ? cells[column] : QString()));
        }
    }
}

}  // namespace

QString read_widget_text(QWidget& widget, TextProperty property) {
    // Picture and Placeholder are tested before any class, so they take precedence over the
    // widget's own text. Placeholder on anything but a line edit reads as empty.
    if (property == TextProperty::Picture) {
        return widget.property(kPictureProperty).toString();
    }
    if (property == TextProperty::Placeholder) {
        auto* edit = qobject_cast<QLineEdit*>(&widget);
        return edit != nullptr ? edit->placeholderText() : QString();
    }
    // Caption reads the title only on a top-level window; on a child it falls through to the class
    // tests below.
    if (widget.isWindow() && property == TextProperty::Caption) {
        return widget.windowTitle();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        return edit->text();
    }
    if (auto* table = qobject_cast<QTableWidget*>(&widget)) {
        return table_text(*table);
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget)) {
        // Multi-line boxes and labels pass their text through to_crlf_lines on reading.
        return to_crlf_lines(edit->toPlainText());
    }
    if (auto* edit = qobject_cast<QTextEdit*>(&widget)) {
        return to_crlf_lines(edit->toPlainText());
    }
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        return to_crlf_lines(label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        return combo->currentText();
    }
    if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        return group->title();
    }
    if (auto* bar = qobject_cast<QStatusBar*>(&widget)) {
        return bar->currentMessage();
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
        return tabs->tabText(tabs->currentIndex());
    }
    // Any other widget reads as its window title, which is also what write_widget_text writes for
    // it.
    return widget.windowTitle();
}

void write_widget_text(QWidget& widget, TextProperty property, const QString& value) {
    if (property == TextProperty::Picture) {
        widget.setProperty(kPictureProperty, value);
        // update() asks for a repaint so the panel can draw the newly named picture.
        widget.update();
        return;
    }
    if (property == TextProperty::Placeholder) {
        if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
            edit->setPlaceholderText(value);
        }
        return;
    }
    if (widget.isWindow() && property == TextProperty::Caption) {
        widget.setWindowTitle(value);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        edit->setText(value);
    } else if (auto* table = qobject_cast<QTableWidget*>(&widget)) {
        set_table_text(*table, value);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget)) {
        // Writing takes the text through to_display_lines for the same widgets whose reading uses
        // to_crlf_lines.
        edit->setPlainText(to_display_lines(value));
    } else if (auto* edit = qobject_cast<QTextEdit*>(&widget)) {
        edit->setPlainText(to_display_lines(value));
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setText(to_display_lines(value));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        // A drop-down list: the text selects the item that carries it, or nothing.
        combo->setCurrentIndex(combo->findText(value));
    } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        group->setTitle(value);
    } else if (auto* bar = qobject_cast<QStatusBar*>(&widget)) {
        bar->showMessage(value);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
        // Only the current tab's label changes.
        tabs->setTabText(tabs->currentIndex(), value);
    } else {
        widget.setWindowTitle(value);
    }
}

bool read_widget_flag(QWidget& widget, FlagProperty property) {
    switch (property) {
        case FlagProperty::Checked:
            if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
                return button->isChecked();
            }
            // Anything that is not a button reads as unchecked.
            return false;
        case FlagProperty::Disabled:
            return !widget.isEnabled();
        case FlagProperty::Visible:
            // The control's own flag, whether or not its window is shown.
            return widget.isWindow() ? widget.isVisible() : !widget.isHidden();
    }
    // This is reached only by a value outside the enum.
    return false;
}

void write_widget_flag(QWidget& widget, FlagProperty property, bool value) {
    switch (property) {
        case FlagProperty::Checked:
            if (auto* radio = qobject_cast<QRadioButton*>(&widget); radio != nullptr && !value) {
                // An exclusive radio button cannot be unchecked by itself; a group may end up with none.
                const bool exclusive = radio->autoExclusive();
                radio->setAutoExclusive(false);
                radio->setChecked(false);
                // The earlier exclusive setting is restored, so later clicks keep the group's
                // one-of-many behaviour.
                radio->setAutoExclusive(exclusive);
            } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
                // Other buttons, and a radio button being checked, take the value directly;
                // widgets that are not buttons ignore it.
                button->setChecked(value);
            }
            return;
        case FlagProperty::Disabled:
            widget.setEnabled(!value);
            return;
        case FlagProperty::Visible:
            widget.setVisible(value);
            return;
    }
}

int read_widget_number(QWidget& widget, NumberProperty property) {
    switch (property) {
        case NumberProperty::CurrentPage:
            if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
                return tabs->currentIndex();
            }
            if (auto* stack = qobject_cast<QStackedWidget*>(&widget)) {
                return stack->currentIndex();
            }
            // A widget with no pages reads as page 0.
            return 0;
        case NumberProperty::SelectedIndex:
            if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
                return combo->currentIndex();
            }
            // Anything but a combo box reads as no selection.
            return -1;
        case NumberProperty::Height:
            // A child reports at least its minimum height, e.g. height 20 with minimum 30 reads
            // 30, so a height written through write_widget_number reads back even while the
            // current height is smaller.
            return widget.isWindow() || widget.minimumHeight() == 0
                       ? widget.height()
                       : std::max(widget.height(), widget.minimumHeight());
        case NumberProperty::Progress:
            if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
                return bar->value();
            }
            return 0;
    }
    return 0;
}

void write_widget_number(QWidget& widget, NumberProperty property, int value) {
    switch (property) {
        case NumberProperty::CurrentPage:
            if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
                tabs->setCurrentIndex(value);
            } else if (auto* stack = qobject_cast<QStackedWidget*>(&widget)) {
                stack->setCurrentIndex(value);
            }
            return;
        case NumberProperty::SelectedIndex:
            if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
                // An out-of-range value clears the selection: with 3 items, 5 gives -1.
                combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
            }
            return;
        case NumberProperty::Height:
            if (widget.isWindow()) {
                widget.resize(widget.width(), value);
            } else {
                // Inside a layout a height is the least the control gets.
                widget.setMinimumHeight(value);
                // The resize applies the height at once, while the minimum keeps a layout from
                // shrinking the control below it.
                widget.resize(widget.width(), value);
            }
            return;
        case NumberProperty::Progress:
            if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
                bar->setValue(value);
            }
            return;
    }
}

std::vector<itemlist::RowKey> list_selected_keys(QWidget& list) {
    std::vector<itemlist::RowKey> keys;
    const ListView view = as_list(list);
    if (!view || view.view->selectionModel() == nullptr) {
        return keys;
    }
    // The model is synced before key_at reads any row.
    view.model->sync();
    std::vector<int> rows;
    for (const QModelIndex& index : view.view->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Sorting gives the keys in row order rather than the order the rows were selected in. Rows
    // for which key_at gives nothing are skipped.
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
        if (const auto key = view.model->key_at(row)) {
            keys.push_back(*key);
        }
    }
    return keys;
}

void set_list_key_selected(QWidget& list, itemlist::RowKey key, bool selected) {
    const ListView view = as_list(list);
    if (!view || view.view->selectionModel() == nullptr) {
        return;
    }
    const std::optional<int> row = view.model->row_of(key);  // after sync()
    if (!row) {
        return;
    }
    // Rows widens the change from column 0 to the whole row, matching selectedRows in
    // list_selected_keys.
    view.view->selectionModel()->select(
        view.model->index(*row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void append_widget_text(QWidget& box, const QString& text) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(&box)) {
        // A separate cursor on the document appends at the end without moving the edit's own
        // cursor or selection.
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(to_display_lines(text));
        // The scroll bar is set to its maximum after the insert so the newest text is in view.
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    } else if (auto* edit = qobject_cast<QTextEdit*>(&box)) {
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(to_display_lines(text));
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    } else if (auto* edit = qobject_cast<QLineEdit*>(&box)) {
        // A line edit gets the text added at its end with no line conversion and no scrolling;
        // other widgets ignore the call.
        edit->setText(edit->text() + text);
    }
}

}  // namespace quorvane::gui
