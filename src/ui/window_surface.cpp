/*
 * Defaults for a surface without a window thread: jobs run at once on the caller's thread, and a
 * timed pause alternates sleeping and event handling.
 */
#include "ui/window_surface.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quorvane::ui {

void WindowSurface::process_events_for(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    process_events();
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        // Each sleep is at most 10 ms and never longer than the time left, so 25 ms handles events
        // at about 0, 10, 20 and 25 ms.
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
        process_events();
    }
}

void WindowSurface::run_on_window_thread(const std::function<void()>& job) {
    job();
}

void WindowSurface::queue_on_window_thread(std::function<void()> job) {
    job();
}

}  // namespace quorvane::ui
