// GuardedSurface: a window surface whose calls stop taking effect for good once a condition holds (a
// generation run's workers see the window through one, guarded by the run's stop flag).
//
// Each call is carried out on the target's window thread as one job together with the check of the
// condition: the call takes effect only if the condition is false at that moment. The condition is set on
// the window thread too (stop is a window-thread handler), so once it is set no call of this surface takes
// effect any more, including a call that was made an instant before and served after, or one that was
// queued (append_text, select_row) before and carried out after. The check costs no extra round trip:
// waiting calls wait once, as they would on the target, and queued calls stay queued.
//
// Once the condition holds, calls return at once without reaching the target; reads give the empty value
// (empty text, false, 0, kNoRow, no rows, no path). The condition must stay true once it is.
#pragma once

#include <functional>

#include "ui/window_surface.h"

namespace quorvane::ui {

class GuardedSurface : public WindowSurface {
  public:
    // `target` must outlive this object and every call queued through it. `stopped` is called on the
    // window thread (and on callers' threads for the early answer), so it must be thread-safe.
    GuardedSurface(WindowSurface& target, std::function<bool()> stopped);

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
    void process_events() override;
    std::optional<std::filesystem::path> file_dialog(ControlId dialog, FileDialogMode mode) override;
    void popup_menu(ControlId menu) override;
    void click(ControlId button) override;
    void set_clipboard_text(std::string_view text) override;
    void open_with_shell(std::string_view address) override;
    void set_timer(std::string_view window, int period_ms, std::function<void()> handler) override;
    int row_count(ControlId list) override;
    std::string cell_text(ControlId list, int row, int column) override;
    void set_cell_text(ControlId list, int row, int column, std::string_view text) override;
    int insert_row(ControlId list) override;
    void delete_row(ControlId list, int row) override;
    void delete_all_rows(ControlId list) override;
    std::vector<int> selected_rows(ControlId list) override;
    // Queued on the target's window thread without waiting.
    void select_row(ControlId list, int row) override;
    void deselect_row(ControlId list, int row) override;
    int current_row(ControlId list) override;
    // Queued on the target's window thread without waiting.
    void append_text(ControlId box, std::string_view text) override;
    void run_on_window_thread(const std::function<void()>& job) override;
    void queue_on_window_thread(std::function<void()> job) override;

  private:
    // Runs `call` on the window thread unless stopped there, and waits for it.
    template <typename Call>
    void unless_stopped(Call&& call);
    // As unless_stopped, for a call with an answer: `fallback` when stopped.
    template <typename Result, typename Call>
    Result read_unless_stopped(Call&& call, Result fallback = Result{});
    // Queues `call(target)` for the window thread, to be carried out unless stopped there.
    template <typename Call>
    void queue_unless_stopped(Call call);

    WindowSurface& target_;
    std::function<bool()> stopped_;
};

}  // namespace quorvane::ui
