// The window-thread surface: calls nobody waits for (log appends, queued jobs) are queued, yet every later
// waiting call and the end of the surface see them, in the order they were made.
#include "support/window_thread_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_surface.h"

namespace quorvane::ui {
namespace {

using main_window::kLogBox;

TEST(WindowThreadSurface, QueuedCallsComeBeforeEveryLaterWaitingCall) {
    HeadlessSurface model;
    WindowThreadSurface surface(model);
    std::vector<std::thread::id> appended_on;
    model.on_append_text(
        [&](ControlId, std::string_view) { appended_on.push_back(std::this_thread::get_id()); });
    // Written by queued jobs on the window thread only.
    std::vector<int> marked;

    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&surface, &marked, t] {
            for (int i = 0; i < kLines; ++i) {
                surface.append_text(kLogBox, std::to_string(t) + ":" + std::to_string(i) + "\n");
            }
            surface.queue_on_window_thread([&marked, t] { marked.push_back(t); });
            // A waiting call of the same thread sees its own queued calls carried out.
            EXPECT_NE(surface.read_text(kLogBox).find(std::to_string(t) + ":" + std::to_string(kLines - 1)),
                      std::string::npos);
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // A waiting call of another thread sees every call queued before it.
    const std::string log = surface.read_text(kLogBox);
    std::vector<int> marks = surface.run([&] { return marked; });
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 2, 3}));
    // Each thread's lines are all there, in the order that thread made them.
    std::vector<int> next(kThreads, 0);
    std::size_t start = 0;
    for (std::size_t end = log.find('\n'); end != std::string::npos; end = log.find('\n', start)) {
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        const int t = std::stoi(line.substr(0, colon));
        EXPECT_EQ(std::stoi(line.substr(colon + 1)), next[static_cast<std::size_t>(t)]++) << line;
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kLines));
    EXPECT_EQ(model.read_text(kLogBox), log);
    const auto window_thread = surface.run([] { return std::this_thread::get_id(); });
    ASSERT_EQ(appended_on.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const auto id : appended_on) {
        EXPECT_EQ(id, window_thread);
    }
}

TEST(WindowThreadSurface, QueuedCallsAreCarriedOutBeforeTheSurfaceEnds) {
    HeadlessSurface model;
    {
        WindowThreadSurface surface(model);
        std::thread([&] {
            surface.append_text(kLogBox, "a");
            surface.append_text(kLogBox, "b");
        }).join();
        // On the window thread itself an append goes straight through.
        surface.run([&] {
            surface.append_text(kLogBox, "c");
            EXPECT_EQ(model.read_text(kLogBox), "abc");
        });
        std::thread([&] { surface.append_text(kLogBox, "d"); }).join();
    }
    EXPECT_EQ(model.read_text(kLogBox), "abcd");
}

}  // namespace
}  // namespace quorvane::ui
