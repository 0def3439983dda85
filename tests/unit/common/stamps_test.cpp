/*
 * Tests the time-stamp helpers. One test converts a broken-down calendar time to seconds, counted
 * so that 1970-01-01 08:00 gives zero, as on a UTC+8 clock. Another checks that the second and
 * millisecond stamps agree. A third checks that unique_millisecond_stamp never gives the same
 * value twice, even across threads.
 */
#include "common/stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace quorvane::common {
namespace {

// Builds a std::tm from calendar values: the year is stored minus 1900 and the month from zero,
// and every other field stays zero. For example, local(1970, 1, 1, 8, 0, 0) holds tm_year 70 and
// tm_mon 0.
std::tm local(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(Stamps, SecondsCountFromEightOClockOnNewYear1970) {
    EXPECT_EQ(seconds_since_epoch_utc8(local(1970, 1, 1, 8, 0, 0)), 0);
    EXPECT_EQ(seconds_since_epoch_utc8(local(1970, 1, 1, 8, 0, 1)), 1);
    // 2014-05-14 00:53:20 on a UTC+8 clock is Unix time 1400000000.
    EXPECT_EQ(seconds_since_epoch_utc8(local(2014, 5, 14, 0, 53, 20)), 1400000000);
    // This is the leap day itself: 08:00 at UTC+8 is 00:00 UTC, and 1704067200 (the start of 2024)
    // plus 59 days of 86400 seconds gives 1709164800.
    EXPECT_EQ(seconds_since_epoch_utc8(local(2024, 2, 29, 8, 0, 0)), 1709164800);
}

TEST(Stamps, MillisecondStampExtendsTheSecondStamp) {
    // The seconds are read before the milliseconds, so a second can end between the two calls;
    // that is why one extra second is allowed.
    const std::int64_t seconds = second_stamp();
    const std::int64_t milliseconds = millisecond_stamp();
    EXPECT_GE(milliseconds / 1000, seconds);
    EXPECT_LE(milliseconds / 1000, seconds + 1);
}

// Four threads take 5000 stamps each. Each thread's list must rise strictly, and the pooled values
// must hold no duplicate.
TEST(Stamps, UniqueStampsStrictlyIncreaseAcrossThreads) {
    std::vector<std::vector<std::int64_t>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 5000; ++i) {
                seen[t].push_back(unique_millisecond_stamp());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::vector<std::int64_t> all;
    for (const auto& values : seen) {
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
        all.insert(all.end(), values.begin(), values.end());
    }
    // Sorting brings equal values next to each other, so adjacent_find finds any stamp that two
    // threads both received.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "two pictures got the same stamp";
}

}  // namespace
}  // namespace quorvane::common
