// HeadlessSurface: an in-memory model of every window's controls, for the tests of the window's behaviour.
// It keeps text, caption, flags, numbers, log text and which windows are open, and answers modal windows,
// file dialogs and message boxes from scripts that the owner sets. The item list's rows and selection are
// no controls: they are an itemlist::ItemList and an itemlist::ListSelection (a KeySelection in tests).
// Radio buttons are exclusive within their group (form_defaults.h), as in a window.
//
// Thread-safe: one mutex guards the model. Handlers and scripts (clicks, window scripts, observers) run on
// the calling thread with the mutex released, so they may call back into the surface.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window_surface.h"

namespace quorvane::ui {

class HeadlessSurface : public WindowSurface {
  public:
    struct Message {
        std::string text;   // GBK
        std::string title;  // GBK; "信息：" when the caller gave none
        MessageIcon icon = MessageIcon::Information;
        bool question = false;  // asked with ask_yes_no
    };
    using WindowScript = std::function<void(HeadlessSurface&)>;

    // Starts with the initial values of the program's forms (form_defaults.h).
    HeadlessSurface();

    // --- WindowSurface ---
    std::string read_text(ControlId control, TextProperty property = TextProperty::Text) override;
    void write_text(ControlId control, std::string_view value,
                    TextProperty property = TextProperty::Text) override;
    bool read_flag(ControlId control, FlagProperty property) override;
    void write_flag(ControlId control, FlagProperty property, bool value) override;
    int read_number(ControlId control, NumberProperty property) override;
    void write_number(ControlId control, NumberProperty property, int value) override;
    bool window_visible(std::string_view window) override;
    void show_window(std::string_view window, bool visible) override;
    void restore_window(std::string_view window) override;
    void open_window(std::string_view window, bool modal) override;
    void close_window(std::string_view window) override;
    bool window_open(std::string_view window) override;
    void message_box(std::string_view text, std::string_view title = {},
                     MessageIcon icon = MessageIcon::Information) override;
    bool ask_yes_no(std::string_view text, std::string_view title) override;
    void process_events() override;
    std::optional<std::filesystem::path> file_dialog(ControlId dialog, FileDialogMode mode) override;
    void popup_menu(ControlId menu) override;
    void click(ControlId button) override;
    void set_clipboard_text(std::string_view text) override;
    void open_with_shell(std::string_view address) override;
    void set_timer(std::string_view window, int period_ms, std::function<void()> handler) override;
    void append_text(ControlId box, std::string_view text) override;

    // --- Scripting and inspection ---

    // The handler that click() of this button runs (the window's own click handler).
    void set_click_handler(ControlId button, std::function<void()> handler);
    // Runs whenever the window is opened. For a modal window open_window() returns after the script; a
    // modal window that the script left open is closed then, as if the user had dismissed it.
    void on_window_opened(std::string_view window, WindowScript script);
    // The next answer of the file dialog (FIFO); with no answer queued the dialog is cancelled.
    void queue_file_dialog_answer(ControlId dialog, std::optional<std::filesystem::path> path);
    // The next answer of ask_yes_no (FIFO; true: "是"); with no answer queued the question gets "否".
    void queue_question_answer(bool yes);
    // Observers, called after the model has changed.
    void on_message_box(std::function<void(const Message&)> observer);
    void on_append_text(std::function<void(ControlId, std::string_view)> observer);

    // The items of a combo box; writing its SelectedIndex sets its Text to the item (or empty for -1).
    void set_combo_items(ControlId combo, std::vector<std::string> items);

    std::vector<Message> messages() const;
    std::string clipboard_text() const;
    std::vector<std::string> opened_addresses() const;
    std::vector<std::string> shown_menus() const;
    // Fires every timer set on the window once (tests drive timers by hand).
    void fire_timers(std::string_view window);

  private:
    struct ControlState {
        std::map<TextProperty, std::string> texts;
        std::map<FlagProperty, bool> flags;
        std::map<NumberProperty, int> numbers;
        std::vector<std::string> combo_items;
    };
    struct WindowState {
        bool open = false;
        bool visible = false;
        bool minimized = false;
    };
    using Key = std::pair<std::string, std::string>;
    static Key key_of(ControlId control) {
        return {std::string(control.window), std::string(control.control)};
    }

    mutable std::mutex mutex_;
    std::map<Key, ControlState> controls_;
    std::map<std::string, WindowState, std::less<>> windows_;
    std::map<Key, std::function<void()>> click_handlers_;
    std::map<std::string, WindowScript, std::less<>> window_scripts_;
    std::map<Key, std::deque<std::optional<std::filesystem::path>>> dialog_answers_;
    std::multimap<std::string, std::function<void()>, std::less<>> timers_;
    std::vector<Message> messages_;
    std::deque<bool> question_answers_;
    std::vector<std::function<void(const Message&)>> message_observers_;
    std::vector<std::function<void(ControlId, std::string_view)>> append_observers_;
    std::string clipboard_;
    std::vector<std::string> opened_addresses_;
    std::vector<std::string> shown_menus_;
};

}  // namespace quorvane::ui
