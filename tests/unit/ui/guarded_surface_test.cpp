// The guarded surface over a window-thread surface: a call takes effect only when the stop flag is clear
// at the moment the window thread carries it out. The tests put a stop exactly where a check done by the
// caller would let a call through: between the caller's check and its call, and between queuing a call
// and its turn on the window thread.
#include "ui/guarded_surface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>

#include "ui/headless_surface.h"
#include "ui/window_thread_surface.h"

namespace quorvane::ui {
namespace {

using main_window::kCompletionButton;
using main_window::kCountLabel;
using main_window::kItemList;
using main_window::kLogBox;
using main_window::kSavePathBox;

// A model with one list row, a saved path and a click handler that counts, behind a window thread.
struct Window {
    Window() {
        model.insert_row(kItemList);
        model.write_text(kSavePathBox, "/tmp/p.csv");
        model.set_click_handler(kCompletionButton, [this] { ++clicks; });
    }
    HeadlessSurface model;
    WindowThreadSurface surface{model};
    std::atomic<int> clicks{0};
};

// One surface call of a worker and how to tell that it took effect. `call` returns what a read answered.
struct Call {
    const char* name;
    std::function<std::string(WindowSurface&)> call;
    std::function<bool(Window&, const std::string& answer)> took_effect;
};

const std::vector<Call>& calls() {
    static const std::vector<Call> table = {
        {"write_text",
         [](WindowSurface& s) {
             s.write_text(kCountLabel, "7");
             return std::string();
         },
         [](Window& w, const std::string&) { return w.model.read_text(kCountLabel) == "7"; }},
        {"append_text",
         [](WindowSurface& s) {
             s.append_text(kLogBox, "line\r\n");
             return std::string();
         },
         [](Window& w, const std::string&) { return !w.model.read_text(kLogBox).empty(); }},
        {"select_row",
         [](WindowSurface& s) {
             s.select_row(kItemList, 0);
             return std::string();
         },
         [](Window& w, const std::string&) { return !w.model.selected_rows(kItemList).empty(); }},
        {"delete_row",
         [](WindowSurface& s) {
             s.delete_row(kItemList, 0);
             return std::string();
         },
         [](Window& w, const std::string&) { return w.model.row_count(kItemList) == 0; }},
        {"click",
         [](WindowSurface& s) {
             s.click(kCompletionButton);
             return std::string();
         },
         [](Window& w, const std::string&) { return w.clicks.load() == 1; }},
        {"message_box",
         [](WindowSurface& s) {
             s.message_box("boom");
             return std::string();
         },
         [](Window& w, const std::string&) { return !w.model.messages().empty(); }},
        {"read_text", [](WindowSurface& s) { return s.read_text(kSavePathBox); },
         [](Window&, const std::string& answer) { return answer == "/tmp/p.csv"; }},
        {"queued job",
         [](WindowSurface& s) {
             s.queue_on_window_thread([&s] { s.append_text(kLogBox, "from a job"); });
             return std::string();
         },
         [](Window& w, const std::string&) { return !w.model.read_text(kLogBox).empty(); }},
    };
    return table;
}

TEST(GuardedSurface, AStopBetweenTheCallersCheckAndItsCallDropsTheCall) {
    for (const Call& c : calls()) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stop ? ", stopped" : ", running"));
            Window window;
            const auto window_thread = window.surface.run([] { return std::this_thread::get_id(); });
            std::atomic<bool> stopped{false};
            std::atomic<bool> held{false};
            std::latch checked(1);
            std::latch released(1);
            // The worker's first look at the flag (on its own thread) passes, then waits for the test.
            GuardedSurface guarded(window.surface, [&] {
                if (std::this_thread::get_id() != window_thread && !held.exchange(true)) {
                    const bool answer = stopped.load();
                    checked.count_down();
                    released.wait();
                    return answer;
                }
                return stopped.load();
            });
            std::string answer;
            std::thread worker([&] { answer = c.call(guarded); });
            checked.wait();
            if (stop) {
                window.surface.run([&] { stopped = true; });  // the stop handler, on the window thread
            }
            released.count_down();
            worker.join();
            window.surface.run([] {});  // every queued call has had its turn
            EXPECT_EQ(c.took_effect(window, answer), !stop);
        }
    }
}

TEST(GuardedSurface, ACallQueuedBeforeAStopButServedAfterItIsDropped) {
    for (const Call& c : calls()) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stop ? ", stopped" : ", running"));
            Window window;
            std::atomic<bool> stopped{false};
            GuardedSurface guarded(window.surface, [&] { return stopped.load(); });
            std::latch window_busy(1);
            std::latch called(1);
            // The window thread is busy in a handler while the worker calls; the handler then stops the
            // run, before the window thread gets to the worker's call.
            std::thread handler([&] {
                window.surface.run([&] {
                    window_busy.count_down();
                    called.wait();
                    stopped = stop;
                });
            });
            window_busy.wait();
            std::string answer;
            std::thread worker([&] {
                // A call that waits can only tell that it is on its way; one that is queued has returned.
                called.count_down();
                answer = c.call(guarded);
            });
            worker.join();
            handler.join();
            window.surface.run([] {});
            EXPECT_EQ(c.took_effect(window, answer), !stop);
        }
    }
}

TEST(GuardedSurface, OnceStoppedCallsDoNotReachTheTargetAndReadsAnswerEmpty) {
    HeadlessSurface model;
    model.insert_row(kItemList);
    model.select_row(kItemList, 0);
    model.write_text(kSavePathBox, "/tmp/p.csv");
    model.write_flag(kCountLabel, FlagProperty::Visible, true);
    GuardedSurface guarded(model, [] { return true; });
    EXPECT_EQ(guarded.read_text(kSavePathBox), "");
    EXPECT_FALSE(guarded.read_flag(kCountLabel, FlagProperty::Visible));
    EXPECT_EQ(guarded.row_count(kItemList), 0);
    EXPECT_EQ(guarded.cell_text(kItemList, 0, 0), "");
    EXPECT_EQ(guarded.current_row(kItemList), kNoRow);
    EXPECT_TRUE(guarded.selected_rows(kItemList).empty());
    EXPECT_EQ(guarded.insert_row(kItemList), kNoRow);
    EXPECT_FALSE(guarded.file_dialog(main_window::kSavePathDialog, FileDialogMode::Save).has_value());
    bool ran = false;
    guarded.run_on_window_thread([&] { ran = true; });
    guarded.queue_on_window_thread([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(model.row_count(kItemList), 1);
}

}  // namespace
}  // namespace quorvane::ui
