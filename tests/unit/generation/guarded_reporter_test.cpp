// The guarded reporter over the window side of a run carried out on a window thread: a report takes
// effect only when the stop flag is clear at the moment the window thread carries it out. The tests put a
// stop exactly where a check done by the worker would let a report through: between the worker's check
// and its report, and between queuing a report and its turn on the window thread.
#include "generation/guarded_reporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>

#include "generation/generation_run.h"
#include "support/headless_surface.h"
#include "support/window_thread_surface.h"
#include "window/surface_reporter.h"

namespace quorvane::generation {
namespace {

using window::SurfaceRunReporter;

using namespace ui::main_window;

// A window whose package-written handler counts, its list of one row, and a written run, behind a window
// thread.
struct Window {
    Window() {
        key = items.append(itemlist::ItemRow{"t", "", "a", "1"});
        window.on_package_written([this](const GenerationRun&) { ++clicks; });
        GenerationRun::Settings settings;
        settings.total = 1;
        run = std::make_unique<GenerationRun>(settings);
        run->set_outcome(RunOutcome::Written);
    }
    ui::HeadlessSurface model;
    ui::WindowThreadSurface surface{model};
    itemlist::ItemList items;
    itemlist::KeySelection selection{items};
    itemlist::RowKey key = 0;
    SurfaceRunReporter window{surface, selection};
    std::unique_ptr<GenerationRun> run;
    std::atomic<int> clicks{0};
};

// One report of a worker and how to tell that it took effect.
struct Report {
    const char* name;
    std::function<void(RunReporter&, Window&)> report;
    std::function<bool(Window&)> took_effect;
};

const std::vector<Report>& reports() {
    static const std::vector<Report> table = {
        {"log_line", [](RunReporter& r, Window&) { r.log_line("line\r\n"); },
         [](Window& w) { return !w.model.read_text(kLogBox).empty(); }},
        {"offer_finished", [](RunReporter& r, Window& w) { r.offer_finished(w.key, true); },
         [](Window& w) { return !w.selection.selected_keys().empty(); }},
        {"message_box", [](RunReporter& r, Window&) { r.message_box("boom", "提示"); },
         [](Window& w) { return !w.model.messages().empty(); }},
        {"run_closed", [](RunReporter& r, Window& w) { r.run_closed(*w.run); },
         [](Window& w) { return w.clicks.load() == 1; }},
        {"queued job",
         [](RunReporter& r, Window& w) {
             r.queue_on_report_thread([&w] { w.model.append_text(kLogBox, "from a job"); });
         },
         [](Window& w) { return !w.model.read_text(kLogBox).empty(); }},
    };
    return table;
}

TEST(GuardedReporter, AStopBetweenTheWorkersCheckAndItsReportDropsTheReport) {
    for (const Report& c : reports()) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stop ? ", stopped" : ", running"));
            Window window;
            const auto window_thread = window.surface.run([] { return std::this_thread::get_id(); });
            std::atomic<bool> stopped{false};
            std::atomic<bool> held{false};
            std::latch checked(1);
            std::latch released(1);
            // The worker's first look at the flag (on its own thread) passes, then waits for the test.
            GuardedReporter guarded(window.window, [&] {
                if (std::this_thread::get_id() != window_thread && !held.exchange(true)) {
                    const bool answer = stopped.load();
                    checked.count_down();
                    released.wait();
                    return answer;
                }
                return stopped.load();
            });
            std::thread worker([&] { c.report(guarded, window); });
            checked.wait();
            if (stop) {
                window.surface.run([&] { stopped = true; });  // the stop handler, on the window thread
            }
            released.count_down();
            worker.join();
            window.surface.run([] {});  // every queued report has had its turn
            EXPECT_EQ(c.took_effect(window), !stop);
        }
    }
}

TEST(GuardedReporter, AReportQueuedBeforeAStopButServedAfterItIsDropped) {
    for (const Report& c : reports()) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stop ? ", stopped" : ", running"));
            Window window;
            std::atomic<bool> stopped{false};
            GuardedReporter guarded(window.window, [&] { return stopped.load(); });
            std::latch window_busy(1);
            std::latch called(1);
            // The window thread is busy in a handler while the worker reports; the handler then stops the
            // run, before the window thread gets to the worker's report.
            std::thread handler([&] {
                window.surface.run([&] {
                    window_busy.count_down();
                    called.wait();
                    stopped = stop;
                });
            });
            window_busy.wait();
            std::thread worker([&] {
                // A report that waits can only tell that it is on its way; one that is queued has returned.
                called.count_down();
                c.report(guarded, window);
            });
            worker.join();
            handler.join();
            window.surface.run([] {});
            EXPECT_EQ(c.took_effect(window), !stop);
        }
    }
}

// A worker's guarded reporter may be gone before its queued reports are carried out (a stopped run's
// worker leaves at once): the reports still take effect, in order.
TEST(GuardedReporter, QueuedReportsOutliveTheirReporter) {
    Window window;
    std::latch window_busy(1);
    std::latch reported(1);
    std::thread handler([&] {
        window.surface.run([&] {
            window_busy.count_down();
            reported.wait();
        });
    });
    window_busy.wait();
    std::thread([&] {
        GuardedReporter guarded(window.window, [] { return false; });
        guarded.log_line("one\r\n");
        guarded.log_line("two\r\n");
    }).join();
    reported.count_down();
    handler.join();
    window.surface.run([] {});
    EXPECT_EQ(window.model.read_text(kLogBox), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace quorvane::generation
