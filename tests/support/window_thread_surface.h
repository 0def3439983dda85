// WindowThreadSurface: the threaded mode of a surface without a toolkit. It owns one window thread of its
// own and carries out every WindowSurface call of any other thread on it, while the caller waits, as
// QtSurface does with the GUI thread; calls made on the window thread itself (handlers, window scripts)
// go straight through. The model behind it (a HeadlessSurface) stays readable from any thread.
//
// Two calls whose caller needs no answer, append_text and queue_on_window_thread, are queued without
// waiting, and without waking the window thread for each of them: it takes them in batches, at the latest
// kBatchDelayMs after the first, or at once when a waiting call comes. So busy workers do not wait on the
// window thread one log line at a time. All calls share one queue in the order they were made: any later
// waiting call (of any thread) is carried out after every call queued before it.
// A reader of the model that bypasses this surface sees a queued call once one waiting call made after it
// has returned (`run([] {})` will do); the destructor carries out whatever is still queued.
//
// The generation tests run in this mode, so a worker that waits on the window thread while the window
// thread waits on it deadlocks in a test rather than first in the desktop program. process_events on the
// window thread serves the calls waiting for it, as an event loop would (and so does the default
// process_events_for, which calls it every 10 ms).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

#include "ui/window_surface.h"

namespace quorvane::ui {

class WindowThreadSurface : public WindowSurface {
  public:
    // `target` must outlive this object. The window thread starts at once.
    explicit WindowThreadSurface(WindowSurface& target);
    // Serves the calls still queued, then ends the window thread.
    ~WindowThreadSurface() override;
    WindowThreadSurface(const WindowThreadSurface&) = delete;
    WindowThreadSurface& operator=(const WindowThreadSurface&) = delete;

    // Runs `task` on the window thread and waits for it (directly when called there). Exceptions of the
    // task reach the caller.
    template <typename Task>
    auto run(Task&& task) -> std::invoke_result_t<Task&> {
        using Result = std::invoke_result_t<Task&>;
        if (on_window_thread()) {
            return task();
        }
        std::packaged_task<Result()> packaged(std::forward<Task>(task));
        auto result = packaged.get_future();
        post([&packaged] { packaged(); });
        return result.get();
    }
    // Queues `task` for the window thread without waiting, and wakes the window thread for it.
    void post(std::function<void()> task);
    // The longest a call queued by `call_without_waiting` waits for the window thread to take it.
    static constexpr int kBatchDelayMs = 50;
    bool on_window_thread() const { return std::this_thread::get_id() == thread_id_; }

    // --- WindowSurface: each call is carried out on the window thread ---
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
    void run_on_window_thread(const std::function<void()>& job) override;
    // Queued like append_text: taken with the next batch.
    void queue_on_window_thread(std::function<void()> job) override;

  private:
    void serve();
    // Runs the queued tasks (window thread only).
    void serve_pending();
    // Runs the queued tasks in order, releasing `lock` (held on mutex_) while each one runs.
    void run_queued(std::unique_lock<std::mutex>& lock);
    // Carries out `call` on the window thread: directly there; from other threads queued without waiting
    // and taken with the next batch.
    void call_without_waiting(std::function<void()> call);

    WindowSurface& target_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
    bool ending_ = false;
    // A task that should not wait for the batch delay was queued since the window thread last looked.
    bool woken_ = false;
    std::thread::id thread_id_;
    std::thread thread_;
};

}  // namespace quorvane::ui
