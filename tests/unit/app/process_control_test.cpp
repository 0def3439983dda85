#include "app/process_control.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/headless_surface.h"
#include "window/sidebar.h"

namespace quorvane::app {
namespace {

using window::ask_exit;

// In a child process, so the test program keeps its processors: every thread ends up on one processor.
TEST(ProcessControl, AffinityRestrictsEveryThreadToTheFirstAllowedProcessor) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t before;
        sched_getaffinity(0, sizeof(before), &before);
        int first = 0;
        while (!CPU_ISSET(first, &before)) {
            ++first;
        }
        bool helper_ok = false;
        std::thread helper([&] {
            // Started before the restriction: it is restricted too.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cpu_set_t mine;
            sched_getaffinity(0, sizeof(mine), &mine);
            helper_ok = CPU_COUNT(&mine) == 1 && CPU_ISSET(first, &mine);
        });
        const bool restricted = restrict_to_first_cpu();
        helper.join();
        cpu_set_t after;
        sched_getaffinity(0, sizeof(after), &after);
        const bool main_ok = CPU_COUNT(&after) == 1 && CPU_ISSET(first, &after);
        _exit(restricted && main_ok && helper_ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessControl, AskExitOpensTheConfirmationModally) {
    ui::HeadlessSurface surface;
    bool opened = false;
    surface.on_window_opened(ui::windows::kExitConfirm, [&](ui::HeadlessSurface&) { opened = true; });
    ask_exit(surface);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(surface.window_open(ui::windows::kExitConfirm));  // modal: closed again when it returns
}

}  // namespace
}  // namespace quorvane::app
