/*
 * Checks CompletionFlag. wait_for returns true at once when the flag is raised, and false once the
 * limit runs out when it is clear; zero and negative limits do not block. A second raise changes
 * nothing, and a wait that timed out leaves the flag usable. A raise wakes every waiter and makes
 * writes made before set() visible to them.
 */
#include "common/completion_flag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::common {
namespace {

using std::chrono::milliseconds;

TEST(CompletionFlag, WaitsEndWithTheFlagOrTheLimit) {
    struct Case {
        const char* name;
        bool raised_before;
        milliseconds limit;
        bool expected;
    };
    const Case cases[] = {
        {"raised, no wait", true, milliseconds(0), true},
        {"raised, long limit", true, milliseconds(60000), true},
        {"clear, zero limit", false, milliseconds(0), false},
        {"clear, negative limit", false, milliseconds(-5), false},
        {"clear, short limit", false, milliseconds(5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompletionFlag flag;
        if (c.raised_before) {
            flag.set();
            flag.set();  // a second raise changes nothing
        }
        EXPECT_EQ(flag.wait_for(c.limit), c.expected);
        // A timed-out wait does not raise the flag, and a raised flag stays raised after the wait.
        EXPECT_EQ(flag.is_set(), c.raised_before);
        // A wait that ran out leaves the flag usable: raising it still ends the next wait.
        flag.set();
        EXPECT_TRUE(flag.wait_for(milliseconds(0)));
    }
}

TEST(CompletionFlag, RaisingWakesEveryWaiterAndPublishesEarlierWrites) {
    // Fifty rounds vary the interleaving, so some waiters start before the raise and some after
    // it.
    for (int round = 0; round < 50; ++round) {
        CompletionFlag flag;
        std::string result;
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.emplace_back([&] {
                // Long enough that only the raise can end it.
                if (flag.wait_for(milliseconds(60000)) && result == "body") {
                    woken.fetch_add(1);
                }
            });
        }
        std::thread raiser([&] {
            result = "body";
            flag.set();
        });
        raiser.join();
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
        // All four must count: one raise wakes every waiter, not just one.
        EXPECT_EQ(woken.load(), 4) << "round " << round;
    }
}

}  // namespace
}  // namespace quorvane::common
