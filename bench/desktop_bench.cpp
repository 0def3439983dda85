// The desktop program against quorvane-sim on loopback, measured the way a user feels it:
//  - start-up: from making the program to its main window shown (the last step of the start-up
//    sequence), median of 5 starts, with and without the 300 ms the splash stays at 100;
//  - responsiveness: the worst lateness of a 10 ms QTimer on the GUI thread while a 1,000-offer run (every
//    sim response delayed 20 ms)
//    appends its log lines (five workers, one gallery picture per offer), and the run's wall time.
// Goals: start-up under 2 s, lateness under 100 ms. Run through bench/run-desktop-bench.sh (offscreen).
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "generation/generation_run.h"
#include "generation/package_location.h"
#include "gui/desktop_app.h"
#include "gui/qt_surface.h"
#include "itemlist/list_file.h"
#include "support/sim_client.h"
#include "support/sim_process.h"
#include "ui/control_names.h"

namespace {

using namespace quorvane;
namespace fs = std::filesystem;

fs::path fresh_home(const testing::SimProcess& sim, int n) {
    const fs::path home = fs::temp_directory_path() /
                          ("quorvane-desktop-bench-" + std::to_string(getpid()) + "-" + std::to_string(n));
    fs::remove_all(home);
    fs::create_directories(home / "options");
    std::ofstream(home / "options" / "options.ini") << sim.endpoints_section();
    return home;
}

std::unique_ptr<gui::DesktopApp> make_app(const fs::path& home) {
    gui::DesktopOptions options;
    options.home = home.string();
    options.tray = true;
    options.end_process = [] {};
    return std::make_unique<gui::DesktopApp>(std::move(options));
}

void wait_events(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const int offers = argc > 1 ? std::atoi(argv[1]) : 1000;

    testing::SimProcess sim({"--shops", "8", "--offers-per-shop", std::to_string(offers / 5 + 1),
                             "--latency-ms", "20", "--gallery-pictures", "1", "--description-pictures", "0"});
    if (!sim.running()) {
        std::fprintf(stderr, "quorvane-sim did not start\n");
        return 1;
    }

    // Start-up.
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i) {
        const fs::path home = fresh_home(sim, i);
        QElapsedTimer timer;
        timer.start();
        auto app = make_app(home);
        const bool started = app->start();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!started || !app->main_window()->isVisible()) {
            std::fprintf(stderr, "start-up failed\n");
            return 1;
        }
        starts.push_back(ms);
        app.reset();
        fs::remove_all(home);
    }
    std::sort(starts.begin(), starts.end());
    const double median = starts[starts.size() / 2];
    std::printf(
        "start-up to the main window shown: median %.0f ms (min %.0f, max %.0f); without the splash's "
        "300 ms at 100: %.0f ms  [goal < 2000 ms]\n",
        median, starts.front(), starts.back(), median - 300.0);

    // A run of `offers` offers with a 10 ms timer on the GUI thread.
    const fs::path home = fresh_home(sim, 99);
    auto app = make_app(home);
    if (!app->start()) {
        return 1;
    }
    const std::string list =
        testing::sim_get(sim, sim.main_host(), "/__list?count=" + std::to_string(offers), {}, 60000).body;
    app->state().items.append(itemlist::parse_list_file(list));
    app->surface().write_text(ui::main_window::kCountLabel, std::to_string(app->state().items.row_count()));
    const std::string package = (home / "pack.csv").string();
    app->surface().write_text(ui::main_window::kSavePathBox, package);
    const auto location = generation::derive_location(package);
    app->state().save_folder = location.save_folder;
    app->state().base_name = location.base_name;

    QElapsedTimer since_tick;
    qint64 worst_ns = 0;
    qint64 ticks = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 lateness = since_tick.nsecsElapsed() - 10'000'000;
        worst_ns = std::max(worst_ns, lateness);
        ++ticks;
        since_tick.restart();
    });
    QElapsedTimer wall;
    wall.start();
    since_tick.start();
    probe.start(10);
    qobject_cast<QPushButton*>(app->surface().find_control(ui::main_window::kStartButton))->click();
    const auto run = app->state().run;
    if (!run) {
        std::fprintf(stderr, "the run did not start\n");
        return 1;
    }
    while (run->wait_closed_for(std::chrono::milliseconds(0)) == generation::RunOutcome::Running ||
           !app->surface().window_open(ui::windows::kCompletion)) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    probe.stop();
    const double wall_s = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const std::string log = app->surface().read_text(ui::main_window::kLogBox);
    const long lines = std::count(log.begin(), log.end(), '\n');
    std::printf(
        "run of %d offers: %.1f s, %d succeeded, %ld log lines; 10 ms timer: %lld ticks, worst lateness "
        "%.1f ms  [goal < 100 ms]\n",
        run->total(), wall_s, run->success_count(), lines, static_cast<long long>(ticks),
        static_cast<double>(worst_ns) / 1e6);
    wait_events(100);
    app.reset();
    fs::remove_all(home);
    return 0;
}
