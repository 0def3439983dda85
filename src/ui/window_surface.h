// WindowSurface: what the window layer (src/window/) needs of a window toolkit.
//
// Windows and controls are addressed by name (ui/control_names.h). Every operation may be called from any
// thread; an implementation carries it out on its window thread while the caller waits. Callers must not
// hold a lock of their own across a call. Texts are GBK; implementations convert at their edge. The
// desktop program implements it with Qt widgets (QtSurface), the tests with an in-memory model
// (tests/support). The item list is no control of it: its rows are an itemlist::ItemList and the view's
// selection an itemlist::ListSelection.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control_names.h"

namespace quorvane::ui {

enum class TextProperty {
    Text,         // the text of an edit box, label or combo box
    Caption,      // the caption of a button, check box or window
    Picture,      // the name of a picture resource shown by a panel
    Placeholder,  // the grey hint an empty edit box shows; never part of its text
};

enum class FlagProperty {
    Checked,
    Disabled,
    Visible,
};

enum class NumberProperty {
    CurrentPage,    // page container
    SelectedIndex,  // combo box; kNoItem when no item is current
    Height,         // pixels
    Progress,       // progress bar value (0 to 100 unless the form says otherwise)
};

// The SelectedIndex of a combo box without a current item.
inline constexpr int kNoItem = -1;

enum class MessageIcon { Information, Warning };

enum class FileDialogMode { Open, Save };

class WindowSurface {
  public:
    virtual ~WindowSurface() = default;

    // Control properties. Reading a property that was never written gives its form's initial value (empty
    // text, false, 0).
    virtual std::string read_text(ControlId control, TextProperty property = TextProperty::Text) = 0;
    virtual void write_text(ControlId control, std::string_view value,
                            TextProperty property = TextProperty::Text) = 0;
    virtual bool read_flag(ControlId control, FlagProperty property) = 0;
    virtual void write_flag(ControlId control, FlagProperty property, bool value) = 0;
    virtual int read_number(ControlId control, NumberProperty property) = 0;
    virtual void write_number(ControlId control, NumberProperty property, int value) = 0;

    // Windows. A window's own visibility and normal/restored state.
    virtual bool window_visible(std::string_view window) = 0;
    virtual void show_window(std::string_view window, bool visible) = 0;
    virtual void restore_window(std::string_view window) = 0;

    // Creates the window from its form and shows it. When modal, the call returns only once the window
    // has been closed again.
    virtual void open_window(std::string_view window, bool modal) = 0;
    virtual void close_window(std::string_view window) = 0;
    virtual bool window_open(std::string_view window) = 0;

    // An OK box. An empty title shows "信息：".
    virtual void message_box(std::string_view text, std::string_view title = {},
                             MessageIcon icon = MessageIcon::Information) = 0;
    // A question box with the buttons "是" and "否"; true when "是" was chosen.
    virtual bool ask_yes_no(std::string_view text, std::string_view title) = 0;
    // A question that may be put off: "是" (the default button) and "否" as above; Escape and the close
    // box answer Later. Where nothing can be put off, as ask_yes_no.
    enum class Answer { Yes, No, Later };
    virtual Answer ask_yes_no_or_later(std::string_view text, std::string_view title) {
        return ask_yes_no(text, title) ? Answer::Yes : Answer::No;
    }

    // Handles pending window events, then returns. A no-op where there is no event loop.
    virtual void process_events() = 0;

    // Spends about `milliseconds` handling window events, then returns: a pause that keeps the window
    // responsive. A toolkit with an event loop runs that loop for the time (it never sleeps on the window
    // thread); the default calls process_events() every 10 ms and waits in between, which suits a surface
    // without a window thread. 0 or less handles pending events once.
    virtual void process_events_for(int milliseconds);

    // Shows the file dialog with its filter and default extension; the chosen path in the file system's
    // own bytes (not converted to GBK: see common/files.h), or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> file_dialog(ControlId dialog, FileDialogMode mode) = 0;

    // Shows a pop-up menu at the mouse; its items call their handlers.
    virtual void popup_menu(ControlId menu) = 0;

    // As if the user clicked the button, on the window thread.
    virtual void click(ControlId button) = 0;

    virtual void set_clipboard_text(std::string_view text) = 0;
    // Opens an address or a path with its associated program.
    virtual void open_with_shell(std::string_view address) = 0;
    // Calls the handler on the window thread every period.
    virtual void set_timer(std::string_view window, int period_ms, std::function<void()> handler) = 0;

    // Log box: puts the text at the end and scrolls to it.
    virtual void append_text(ControlId box, std::string_view text) = 0;

    // Jobs on the window thread. A job runs there as one step: nothing else the window thread does comes
    // between its parts, so a job may check a condition and make the surface calls that depend on it (the
    // calls go straight through, being made on the window thread). On the window thread itself a job runs
    // at once. The defaults run it at once on the caller's thread, for a surface without a window thread.
    //
    // Runs `job` and waits for it.
    virtual void run_on_window_thread(const std::function<void()>& job);
    // Queues `job` and returns without waiting. Jobs and calls of one thread keep their order: the job
    // runs after every call that thread made before, and before any waiting call it makes afterwards.
    virtual void queue_on_window_thread(std::function<void()> job);
};

}  // namespace quorvane::ui
