// QtSurface from worker threads: calls are carried out on the GUI thread while the caller waits, log
// text from several threads arrives whole and in each thread's order, queued jobs keep their place among
// the log lines and check their condition when carried out, and close_window closes a window that refuses
// its close box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

#include "generation/guarded_reporter.h"
#include "gui/qt_surface.h"
#include "gui/qt_text.h"
#include "itemlist/item_list.h"
#include "modal_answerer.h"
#include "ui/control_names.h"
#include "window/surface_reporter.h"

namespace quorvane::gui {
namespace {

namespace m = ui::main_window;

TEST(QtSurfaceThreads, WorkersLogInOrderAndReachTheWidgetsThroughTheGuiThread) {
    QtSurface surface;
    ASSERT_NE(surface.ensure_window(ui::windows::kMain), nullptr);
    constexpr int kThreads = 5;
    constexpr int kLines = 300;
    std::atomic<int> done{0};
    std::atomic<bool> reads_ok{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                surface.append_text(m::kLogBox, "w" + std::to_string(t) + " " + std::to_string(i) + "\r\n");
                if (i % 50 == 0) {
                    // A blocking call between appends: it sees every line this thread appended before it.
                    const std::string log = surface.read_text(m::kLogBox);
                    const std::string mine = "w" + std::to_string(t) + " " + std::to_string(i) + "\r\n";
                    if (log.find(mine) == std::string::npos) {
                        reads_ok = false;
                    }
                    surface.process_events();  // a no-op off the GUI thread
                    surface.write_text(m::kCountLabel, std::to_string(i));
                }
            }
            ++done;
        });
    }
    EXPECT_TRUE(gui_test::wait_until([&] { return done.load() == kThreads; }, 20000));
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_TRUE(reads_ok.load());
    const QStringList lines =
        from_gbk(surface.read_text(m::kLogBox)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const int thread = parts[0].mid(1).toInt();
        ASSERT_EQ(parts[1].toInt(), next[static_cast<std::size_t>(thread)]) << line.toStdString();
        ++next[static_cast<std::size_t>(thread)];
    }
}

TEST(QtSurfaceThreads, QueuedJobsKeepTheirPlaceAmongLogLinesAndAreCheckedWhenCarriedOut) {
    QtSurface surface;
    ASSERT_NE(surface.ensure_window(ui::windows::kMain), nullptr);
    std::atomic<bool> stopped{false};
    window::SurfaceRunReporter window(surface, surface.list_selection());
    generation::GuardedReporter guarded(window, [&] { return stopped.load(); });
    constexpr int kLines = 50;
    // Nothing is carried out until this (the GUI) thread turns to the queue.
    std::thread([&] {
        for (int i = 0; i < kLines; ++i) {
            surface.append_text(m::kLogBox, "plain " + std::to_string(i) + "\r\n");
            guarded.log_line("guarded " + std::to_string(i) + "\r\n");
        }
    }).join();
    std::string expected;
    for (int i = 0; i < kLines; ++i) {
        expected += "plain " + std::to_string(i) + "\r\nguarded " + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(surface.read_text(m::kLogBox), expected);

    // Queued before the stop, carried out after it: the guarded lines are dropped, the others stay.
    std::thread([&] {
        guarded.log_line("late guarded\r\n");
        surface.append_text(m::kLogBox, "late plain\r\n");
    }).join();
    stopped = true;
    EXPECT_EQ(surface.read_text(m::kLogBox), expected + "late plain\r\n");
}

TEST(QtSurfaceWindows, CloseWindowClosesAWindowThatRefusesItsCloseBox) {
    QtSurface surface;
    surface.on_window_created(ui::windows::kPageRange,
                              [](QWidget& window) { QtSurface::refuse_close(window); });
    surface.open_window(ui::windows::kPageRange, false);
    QWidget* window = surface.find_window(ui::windows::kPageRange);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(surface.window_open(ui::windows::kPageRange));
    surface.close_window(ui::windows::kPageRange);
    EXPECT_FALSE(surface.window_open(ui::windows::kPageRange));
    // A modal one too: close_window from a worker ends the wait of open_window.
    std::thread closer;
    gui_test::ModalAnswerer answerer;
    answerer.queue_window(
        [&](QWidget&) { closer = std::thread([&] { surface.close_window(ui::windows::kPageRange); }); });
    surface.open_window(ui::windows::kPageRange, true);
    closer.join();
    EXPECT_FALSE(surface.window_open(ui::windows::kPageRange));
}

}  // namespace
}  // namespace quorvane::gui
