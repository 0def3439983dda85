/*
 * Runs surface calls on one dedicated thread that serve() keeps waiting on a task queue guarded by
 * mutex_. post() queues a task and wakes the thread at once. call_without_waiting() queues calls
 * that nobody waits for and lets them gather for kBatchDelayMs before the batch runs. UI methods
 * forward to the wrapped surface through run(), and the destructor lets serve() drain the queue
 * before joining.
 */
#include "support/window_thread_surface.h"

#include <chrono>
#include <string>
#include <utility>

namespace quorvane::ui {

WindowThreadSurface::WindowThreadSurface(WindowSurface& target) : target_(target) {
    std::promise<void> started;
    auto ready = started.get_future();
    // The constructor waits until the new thread has stored its id in thread_id_, so the id is set
    // before any call arrives.
    thread_ = std::thread([this, &started] {
        thread_id_ = std::this_thread::get_id();
        started.set_value();
        serve();
    });
    ready.wait();
}

WindowThreadSurface::~WindowThreadSurface() {
    {
        std::lock_guard lock(mutex_);
        // ending_ is set under the lock, so serve() cannot miss it between its check and its wait.
        // serve() still runs tasks already queued and returns only on an empty queue.
        ending_ = true;
    }
    queued_.notify_all();
    thread_.join();
}

void WindowThreadSurface::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        woken_ = true;
    }
    queued_.notify_one();
}

void WindowThreadSurface::call_without_waiting(std::function<void()> call) {
    // A call made from the window thread itself runs in place, ahead of any calls still queued.
    if (on_window_thread()) {
        call();
        return;
    }
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = tasks_.empty();
        tasks_.push_back(std::move(call));
    }
    // Only the first of a batch wakes the window thread, which then waits the batch delay for more.
    if (first) {
        queued_.notify_one();
    }
}

void WindowThreadSurface::serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Wakes for ending or for queued tasks; a wake for ending with an empty queue ends the
        // thread.
        queued_.wait(lock, [&] { return ending_ || !tasks_.empty(); });
        if (tasks_.empty()) {
            return;
        }
        if (!woken_) {
            // Only calls that nobody waits for: let more of them gather.
            queued_.wait_for(lock, std::chrono::milliseconds(kBatchDelayMs),
                             [&] { return ending_ || woken_; });
        }
        // Clearing woken_ before the pass means a post() arriving after it triggers the next pass
        // without a batch wait.
        woken_ = false;
        run_queued(lock);
    }
}

void WindowThreadSurface::serve_pending() {
    std::unique_lock lock(mutex_);
    run_queued(lock);
}

void WindowThreadSurface::run_queued(std::unique_lock<std::mutex>& lock) {
    // One task at a time, until the queue is empty: a task that serves the queue itself
    // (process_events) takes the next ones in order.
    while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // The lock is released while a task runs, so the task can queue more work, and
        // process_events' serve_pending() can take the lock without deadlocking.
        lock.unlock();
        task();
        lock.lock();
    }
}

std::string WindowThreadSurface::read_text(ControlId control, TextProperty property) {
    return run([&] { return target_.read_text(control, property); });
}
void WindowThreadSurface::write_text(ControlId control, std::string_view value, TextProperty property) {
    run([&] { target_.write_text(control, value, property); });
}
bool WindowThreadSurface::read_flag(ControlId control, FlagProperty property) {
    return run([&] { return target_.read_flag(control, property); });
}
void WindowThreadSurface::write_flag(ControlId control, FlagProperty property, bool value) {
    run([&] { target_.write_flag(control, property, value); });
}
int WindowThreadSurface::read_number(ControlId control, NumberProperty property) {
    return run([&] { return target_.read_number(control, property); });
}
void WindowThreadSurface::write_number(ControlId control, NumberProperty property, int value) {
    run([&] { target_.write_number(control, property, value); });
}
bool WindowThreadSurface::window_visible(std::string_view window) {
    return run([&] { return target_.window_visible(window); });
}
void WindowThreadSurface::show_window(std::string_view window, bool visible) {
    run([&] { target_.show_window(window, visible); });
}
void WindowThreadSurface::restore_window(std::string_view window) {
    run([&] { target_.restore_window(window); });
}
void WindowThreadSurface::open_window(std::string_view window, bool modal) {
    run([&] { target_.open_window(window, modal); });
}
void WindowThreadSurface::close_window(std::string_view window) {
    run([&] { target_.close_window(window); });
}
bool WindowThreadSurface::window_open(std::string_view window) {
    return run([&] { return target_.window_open(window); });
}
void WindowThreadSurface::message_box(std::string_view text, std::string_view title, MessageIcon icon) {
    run([&] { target_.message_box(text, title, icon); });
}
bool WindowThreadSurface::ask_yes_no(std::string_view text, std::string_view title) {
    return run([&] { return target_.ask_yes_no(text, title); });
}
// Queued calls run before the wrapped surface processes its events, so text appended from other
// threads reaches it first.
void WindowThreadSurface::process_events() {
    run([&] {
        serve_pending();
        target_.process_events();
    });
}
std::optional<std::filesystem::path> WindowThreadSurface::file_dialog(ControlId dialog, FileDialogMode mode) {
    return run([&] { return target_.file_dialog(dialog, mode); });
}
void WindowThreadSurface::popup_menu(ControlId menu) {
    run([&] { target_.popup_menu(menu); });
}
void WindowThreadSurface::click(ControlId button) {
    run([&] { target_.click(button); });
}
void WindowThreadSurface::set_clipboard_text(std::string_view text) {
    run([&] { target_.set_clipboard_text(text); });
}
void WindowThreadSurface::open_with_shell(std::string_view address) {
    run([&] { target_.open_with_shell(address); });
}
void WindowThreadSurface::set_timer(std::string_view window, int period_ms, std::function<void()> handler) {
    run([&] { target_.set_timer(window, period_ms, std::move(handler)); });
}
void WindowThreadSurface::append_text(ControlId box, std::string_view text) {
    // The window, control and text are copied into owned strings because the call may run after
    // append_text has returned and the caller's views are gone.
    call_without_waiting([this, window = std::string(box.window), control = std::string(box.control),
                          text = std::string(text)] {
        target_.append_text({window, control}, text);
    });
}
void WindowThreadSurface::run_on_window_thread(const std::function<void()>& job) {
    run(job);
}
void WindowThreadSurface::queue_on_window_thread(std::function<void()> job) {
    // Unless called from the window thread, this returns before the job runs.
    call_without_waiting(std::move(job));
}

}  // namespace quorvane::ui
