#include "gui/widget_adapter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>

#include "gui/qt_text.h"

namespace quorvane::gui {

using ui::FlagProperty;
using ui::NumberProperty;
using ui::TextProperty;

namespace {

QTreeWidget* as_tree(QWidget& list) {
    return qobject_cast<QTreeWidget*>(&list);
}

QTreeWidgetItem* row_item(QWidget& list, int row) {
    QTreeWidget* tree = as_tree(list);
    if (tree == nullptr || row < 0 || row >= tree->topLevelItemCount()) {
        return nullptr;
    }
    return tree->topLevelItem(row);
}

}  // namespace

QString read_widget_text(QWidget& widget, TextProperty property) {
    if (property == TextProperty::Picture) {
        return widget.property(kPictureProperty).toString();
    }
    if (widget.isWindow() && property == TextProperty::Caption) {
        return widget.windowTitle();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        return edit->text();
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget)) {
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
    return widget.windowTitle();
}

void write_widget_text(QWidget& widget, TextProperty property, const QString& value) {
    if (property == TextProperty::Picture) {
        widget.setProperty(kPictureProperty, value);
        widget.update();
        return;
    }
    if (widget.isWindow() && property == TextProperty::Caption) {
        widget.setWindowTitle(value);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        edit->setText(value);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget)) {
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
            return false;
        case FlagProperty::Disabled:
            return !widget.isEnabled();
        case FlagProperty::Visible:
            // The control's own flag, whether or not its window is shown.
            return widget.isWindow() ? widget.isVisible() : !widget.isHidden();
    }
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
                radio->setAutoExclusive(exclusive);
            } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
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
            return 0;
        case NumberProperty::SelectedIndex:
            if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
                return combo->currentIndex();
            }
            return -1;
        case NumberProperty::Height:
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
                combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
            }
            return;
        case NumberProperty::Height:
            if (widget.isWindow()) {
                widget.resize(widget.width(), value);
            } else {
                // Inside a layout a height is the least the control gets.
                widget.setMinimumHeight(value);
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

int list_row_count(QWidget& list) {
    QTreeWidget* tree = as_tree(list);
    return tree == nullptr ? 0 : tree->topLevelItemCount();
}

QString list_cell_text(QWidget& list, int row, int column) {
    QTreeWidgetItem* item = row_item(list, row);
    if (item == nullptr || column < 0 || column >= as_tree(list)->columnCount()) {
        return {};
    }
    return item->text(column);
}

void list_set_cell_text(QWidget& list, int row, int column, const QString& text) {
    QTreeWidgetItem* item = row_item(list, row);
    if (item != nullptr && column >= 0 && column < as_tree(list)->columnCount()) {
        item->setText(column, text);
    }
}

int list_insert_row(QWidget& list) {
    QTreeWidget* tree = as_tree(list);
    if (tree == nullptr) {
        return -1;
    }
    tree->addTopLevelItem(new QTreeWidgetItem());  // owned by the tree
    return tree->topLevelItemCount() - 1;
}

void list_delete_row(QWidget& list, int row) {
    if (row_item(list, row) != nullptr) {
        std::unique_ptr<QTreeWidgetItem> taken(as_tree(list)->takeTopLevelItem(row));
    }
}

void list_delete_all_rows(QWidget& list) {
    if (QTreeWidget* tree = as_tree(list)) {
        tree->clear();
    }
}

std::vector<int> list_selected_rows(QWidget& list) {
    std::vector<int> rows;
    QTreeWidget* tree = as_tree(list);
    if (tree == nullptr) {
        return rows;
    }
    for (QTreeWidgetItem* item : tree->selectedItems()) {
        rows.push_back(tree->indexOfTopLevelItem(item));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void list_select_row(QWidget& list, int row) {
    if (QTreeWidgetItem* item = row_item(list, row)) {
        item->setSelected(true);
    }
}

void list_deselect_row(QWidget& list, int row) {
    if (QTreeWidgetItem* item = row_item(list, row)) {
        item->setSelected(false);
    }
}

void append_widget_text(QWidget& box, const QString& text) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(&box)) {
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(to_display_lines(text));
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    } else if (auto* edit = qobject_cast<QTextEdit*>(&box)) {
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(to_display_lines(text));
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    } else if (auto* edit = qobject_cast<QLineEdit*>(&box)) {
        edit->setText(edit->text() + text);
    }
}

}  // namespace quorvane::gui
