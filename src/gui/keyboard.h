// The keyboard in the program's windows: Enter and Return press the focused button as Space does (Qt
// leaves them to a dialog's default button), the list and the log show when they have the focus, and a
// window can be closed with Escape.
#pragma once

#include <functional>

class QWidget;

namespace quorvane::gui {

// Every button inside `window` is pressed by Enter or Return while it has the focus.
void press_buttons_with_enter(QWidget& window);
// A frame in the highlight colour around the view while it has the focus (the style draws none for
// scroll areas).
void show_focus_frame(QWidget& view);
// Escape anywhere in the window runs `close` (a web page inside it included).
void close_with_escape(QWidget& window, std::function<void()> close);
// Runs `action` when Delete is pressed in the widget.
void on_delete_key(QWidget& widget, std::function<void()> action);

}  // namespace quorvane::gui
