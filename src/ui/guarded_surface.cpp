/*
 * Forwards every WindowSurface call to the target through one of three helpers, each of which
 * consults the stop condition twice. The first check, on the caller's thread, only saves a round
 * trip. The second, inside the job on the window thread, decides whether the call takes effect,
 * because stop is also set on that thread. Waiting helpers capture the arguments by reference,
 * since the caller is blocked until the job has run. Queued calls copy every name and text into
 * owned strings, because the caller's views may be gone by the time the job runs.
 */
#include "ui/guarded_surface.h"

#include <string>
#include <utility>

namespace quorvane::ui {

GuardedSurface::GuardedSurface(WindowSurface& target, std::function<bool()> stopped)
    : target_(target), stopped_(std::move(stopped)) {}

template <typename Call>
void GuardedSurface::unless_stopped(Call&& call) {
    if (stopped_()) {
        return;
    }
    // Capturing by reference holds only because run_on_window_thread waits for the job to finish.
    target_.run_on_window_thread([&] {
        // This check decides the outcome: a stop handled before this job makes the call a no-op,
        // even though the caller's early check passed.
        if (!stopped_()) {
            call();
        }
    });
}

template <typename Result, typename Call>
Result GuardedSurface::read_unless_stopped(Call&& call, Result fallback) {
    if (stopped_()) {
        return fallback;
    }
    // The result starts out as the fallback, so a stop that lands between the two checks still
    // yields the empty value, for example kNoRow from insert_row.
    Result result = std::move(fallback);
    target_.run_on_window_thread([&] {
        if (!stopped_()) {
            result = call();
        }
    });
    return result;
}

template <typename Call>
void GuardedSurface::queue_unless_stopped(Call call) {
    if (stopped_()) {
        return;
    }
    // The job may run after this object is gone: it holds the target and its own copy of the condition.
    target_.queue_on_window_thread([&target = target_, stopped = stopped_, call = std::move(call)] {
        // Checked when the job runs, not when it was queued, so a queued append or selection is
        // dropped if stop came in between.
        if (!stopped()) {
            call(target);
        }
    });
}

std::string GuardedSurface::read_text(ControlId control, TextProperty property) {
    return read_unless_stopped<std::string>([&] { return target_.read_text(control, property); });
}
void GuardedSurface::write_text(ControlId control, std::string_view value, TextProperty property) {
    unless_stopped([&] { target_.write_text(control, value, property); });
}
bool GuardedSurface::read_flag(ControlId control, FlagProperty property) {
    return read_unless_stopped<bool>([&] { return target_.read_flag(control, property); });
}
void GuardedSurface::write_flag(ControlId control, FlagProperty property, bool value) {
    unless_stopped([&] { target_.write_flag(control, property, value); });
}
int GuardedSurface::read_number(ControlId control, NumberProperty property) {
    return read_unless_stopped<int>([&] { return target_.read_number(control, property); });
}
void GuardedSurface::write_number(ControlId control, NumberProperty property, int value) {
    unless_stopped([&] { target_.write_number(control, property, value); });
}
bool GuardedSurface::window_visible(std::string_view window) {
    return read_unless_stopped<bool>([&] { return target_.window_visible(window); });
}
void GuardedSurface::show_window(std::string_view window, bool visible) {
    unless_stopped([&] { target_.show_window(window, visible); });
}
void GuardedSurface::restore_window(std::string_view window) {
    unless_stopped([&] { target_.restore_window(window); });
}
void GuardedSurface::open_window(std::string_view window, bool modal) {
    unless_stopped([&] { target_.open_window(window, modal); });
}
void GuardedSurface::close_window(std::string_view window) {
    unless_stopped([&] { target_.close_window(window); });
}
bool GuardedSurface::window_open(std::string_view window) {
    return read_unless_stopped<bool>([&] { return target_.window_open(window); });
}
void GuardedSurface::message_box(std::string_view text, std::string_view title, MessageIcon icon) {
    unless_stopped([&] { target_.message_box(text, title, icon); });
}
void GuardedSurface::process_events() {
    unless_stopped([&] { target_.process_events(); });
}
std::optional<std::filesystem::path> GuardedSurface::file_dialog(ControlId dialog, FileDialogMode mode) {
    return read_unless_stopped<std::optional<std::filesystem::path>>(
        [&] { return target_.file_dialog(dialog, mode); });
}
void GuardedSurface::popup_menu(ControlId menu) {
    unless_stopped([&] { target_.popup_menu(menu); });
}
void GuardedSurface::click(ControlId button) {
    unless_stopped([&] { target_.click(button); });
}
void GuardedSurface::set_clipboard_text(std::string_view text) {
    unless_stopped([&] { target_.set_clipboard_text(text); });
}
void GuardedSurface::open_with_shell(std::string_view address) {
    unless_stopped([&] { target_.open_with_shell(address); });
}
void GuardedSurface::set_timer(std::string_view window, int period_ms, std::function<void()> handler) {
    unless_stopped([&] { target_.set_timer(window, period_ms, std::move(handler)); });
}
int GuardedSurface::row_count(ControlId list) {
    return read_unless_stopped<int>([&] { return target_.row_count(list); });
}
std::string GuardedSurface::cell_text(ControlId list, int row, int column) {
    return read_unless_stopped<std::string>([&] { return target_.cell_text(list, row, column); });
}
void GuardedSurface::set_cell_text(ControlId list, int row, int column, std::string_view text) {
    unless_stopped([&] { target_.set_cell_text(list, row, column, text); });
}
int GuardedSurface::insert_row(ControlId list) {
    // The fallback is kNoRow rather than 0, so a stopped call never hands back an index that names
    // a real first row.
    return read_unless_stopped<int>([&] { return target_.insert_row(list); }, kNoRow);
}
void GuardedSurface::delete_row(ControlId list, int row) {
    unless_stopped([&] { target_.delete_row(list, row); });
}
void GuardedSurface::delete_all_rows(ControlId list) {
    unless_stopped([&] { target_.delete_all_rows(list); });
}
std::vector<int> GuardedSurface::selected_rows(ControlId list) {
    return read_unless_stopped<std::vector<int>>([&] { return target_.selected_rows(list); });
}
void GuardedSurface::select_row(ControlId list, int row) {
    // ControlId holds only views, so the names are copied into the job and a ControlId is rebuilt
    // over those copies when the job runs.
    queue_unless_stopped(
        [window = std::string(list.window), control = std::string(list.control), row](WindowSurface& target) {
            target.select_row({window, control}, row);
        });
}
void GuardedSurface::deselect_row(ControlId list, int row) {
    unless_stopped([&] { target_.deselect_row(list, row); });
}
int GuardedSurface::current_row(ControlId list) {
    return read_unless_stopped<int>([&] { return target_.current_row(list); }, kNoRow);
}
void GuardedSurface::append_text(ControlId box, std::string_view text) {
    // The text is copied as well as the names, because the caller's buffer may change or be freed
    // before the queued append runs.
    queue_unless_stopped([window = std::string(box.window), control = std::string(box.control),
                          text = std::string(text)](WindowSurface& target) {
        target.append_text({window, control}, text);
    });
}
// When stopped, the job is dropped silently; nothing reports to the caller that it did not run.
void GuardedSurface::run_on_window_thread(const std::function<void()>& job) {
    unless_stopped(job);
}
void GuardedSurface::queue_on_window_thread(std::function<void()> job) {
    // The job does not need the target, so the wrapper ignores the argument. It goes through the
    // same stop check as the other queued calls.
    queue_unless_stopped([job = std::move(job)](WindowSurface&) { job(); });
}

}  // namespace quorvane::ui
