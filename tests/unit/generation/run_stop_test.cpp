// Stopping a run against its file writes and its close: a stop and a picture write never interleave, the
// close's package write is one point that either the stop or the close passes first, and the stop handler
// leaves a closing run to its close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <thread>

#include "common/files.h"
#include "generation/controller.h"
#include "generation/generation_run.h"
#include "support/headless_surface.h"
#include "support/temp_dir.h"
#include "window/generation_handlers.h"

namespace quorvane::generation {
namespace {

GenerationRun::Settings small_run() {
    GenerationRun::Settings settings;
    settings.credentials.push_back({"key", "secret"});
    settings.total = 1;
    return settings;
}

TEST(RunStop, AStopWaitsForThePictureBeingWrittenAndNoWriteFollowsIt) {
    testing::TempDir folder;
    const std::string first = (folder.path() / "first.jpg").string();
    const std::string second = (folder.path() / "second.jpg").string();
    GenerationRun run(small_run());
    std::latch writing(1);
    std::latch released(1);
    std::latch stopping(1);
    std::atomic<bool> written{false};
    bool first_result = false;
    std::thread writer([&] {
        first_result = run.write_unless_stopped([&] {
            writing.count_down();
            released.wait();
            const bool ok = common::write_file(first, "jpeg");
            written = true;
            return ok;
        });
    });
    writing.wait();  // the writer has passed the stop check and is about to write
    bool stop_result = false;
    bool written_when_stopped = false;
    std::thread stopper([&] {
        stopping.count_down();
        stop_result = run.stop();
        written_when_stopped = written.load();
    });
    stopping.wait();
    // Gives the stop time to reach the file lock; the checks below hold whichever comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    released.count_down();
    writer.join();
    stopper.join();
    EXPECT_TRUE(stop_result);
    EXPECT_TRUE(first_result);
    EXPECT_TRUE(written_when_stopped) << "the stop returned while a write it had let through was going on";
    EXPECT_TRUE(std::filesystem::exists(first));

    bool asked = false;
    EXPECT_FALSE(run.write_unless_stopped([&] {
        asked = true;
        return common::write_file(second, "jpeg");
    }));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(RunStop, ThePackageWriteIsTheCloseOfNoReturn) {
    struct Case {
        const char* name;
        bool stop_first;
        bool stop_takes_effect;
        bool close_goes_on;
        RunOutcome outcome;
    };
    const Case cases[] = {
        {"stop before the package write", true, true, false, RunOutcome::Stopped},
        {"stop once the package is being written", false, false, true, RunOutcome::Written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenerationRun run(small_run());
        bool stop_result = false;
        bool close_result = false;
        if (c.stop_first) {
            stop_result = run.stop();
            close_result = run.begin_package_write();
        } else {
            close_result = run.begin_package_write();
            stop_result = run.stop();
        }
        EXPECT_EQ(stop_result, c.stop_takes_effect);
        EXPECT_EQ(run.stopped(), c.stop_takes_effect);
        EXPECT_EQ(close_result, c.close_goes_on);
        if (close_result) {
            run.set_outcome(RunOutcome::Written);
        }
        EXPECT_EQ(run.outcome(), c.outcome);
        EXPECT_EQ(run.wait_closed(), c.outcome);
    }
}

// The stop handler on a run that is going, and on one whose close is writing the package: only the first
// is stopped and has its controls set; the second's close sets them when it ends.
TEST(RunStop, TheStopHandlerLeavesAClosingRunToItsClose) {
    using namespace ui::main_window;
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "going");
        ui::HeadlessSurface surface;
        app::AppState state;
        state.run = std::make_shared<GenerationRun>(small_run());
        state.busy.generation_running = true;
        surface.write_flag(kStartButton, ui::FlagProperty::Disabled, true);
        surface.write_flag(kStopButton, ui::FlagProperty::Disabled, false);
        if (closing) {
            ASSERT_TRUE(state.run->begin_package_write());
        }
        window::stop_generation(surface, state);
        EXPECT_EQ(state.run->stopped(), !closing);
        EXPECT_EQ(surface.read_flag(kStartButton, ui::FlagProperty::Disabled), closing);
        EXPECT_EQ(surface.read_flag(kStopButton, ui::FlagProperty::Disabled), !closing);
        EXPECT_EQ(state.busy.generation_running, closing);
    }
}

}  // namespace
}  // namespace quorvane::generation
