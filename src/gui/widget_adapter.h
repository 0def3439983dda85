// The one place that maps the window surface's properties onto Qt widgets, by widget class: texts and
// captions, flags, numbers and the list view's rows. GUI thread only; QtSurface finds the widget and
// converts the text, this adapter reads and writes it.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "ui/window_surface.h"

namespace quorvane::gui {

// The property name under which a picture panel keeps the name of the picture it shows.
inline constexpr char kPictureProperty[] = "quorvanePicture";

QString read_widget_text(QWidget& widget, ui::TextProperty property);
void write_widget_text(QWidget& widget, ui::TextProperty property, const QString& value);

bool read_widget_flag(QWidget& widget, ui::FlagProperty property);
void write_widget_flag(QWidget& widget, ui::FlagProperty property, bool value);

int read_widget_number(QWidget& widget, ui::NumberProperty property);
void write_widget_number(QWidget& widget, ui::NumberProperty property, int value);

// List view operations on a view over an ItemListModel: rows, cells and changes go to the model's
// ItemList, the selection is the view's.
int list_row_count(QWidget& list);
QString list_cell_text(QWidget& list, int row, int column);
void list_set_cell_text(QWidget& list, int row, int column, const QString& text);
int list_insert_row(QWidget& list);
void list_delete_row(QWidget& list, int row);
void list_delete_all_rows(QWidget& list);
std::vector<int> list_selected_rows(QWidget& list);
void list_select_row(QWidget& list, int row);
void list_deselect_row(QWidget& list, int row);

// Appends text to a multi-line box and scrolls to its end.
void append_widget_text(QWidget& box, const QString& text);

}  // namespace quorvane::gui
