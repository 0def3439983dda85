// The one place that maps the window surface's properties onto Qt widgets, by widget class: texts and
// captions, flags, numbers and the list view's selection. GUI thread only; QtSurface finds the widget and
// converts the text, this adapter reads and writes it.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "itemlist/item_list.h"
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

// The selection of a list view over an ItemListModel, by the item list's row keys (the rows themselves
// are the model's ItemList). Nothing for another widget.
std::vector<itemlist::RowKey> list_selected_keys(QWidget& list);
void set_list_key_selected(QWidget& list, itemlist::RowKey key, bool selected);

// Appends text to a multi-line box and scrolls to its end.
void append_widget_text(QWidget& box, const QString& text);

}  // namespace quorvane::gui
