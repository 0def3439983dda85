// Time stamps used for names: whole seconds (default package file name) and milliseconds (picture
// names), both counted from 1970-01-01 08:00:00 with the local clock read as if it ran at UTC+8.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace quorvane::common {

// Seconds from 1970-01-01 08:00:00 to the given local broken-down time, taken as a UTC+8 clock.
std::int64_t seconds_since_epoch_utc8(const std::tm& local_time);

// The current local time broken down, with its millisecond (0 to 999).
struct LocalNow {
    std::tm time{};
    int millisecond = 0;
};
LocalNow local_now();

std::int64_t second_stamp();
std::int64_t millisecond_stamp();

// A millisecond stamp that is strictly greater than every value it returned before in this process:
// when the clock has not moved on since the previous call, the previous value + 1. Picture names are
// built from it, so two pictures can never get the same name. Thread-safe.
std::int64_t unique_millisecond_stamp();

// The date-time text that starts every log line: "%d年%d月%d日", then "%d时%d分%d秒" when the second is not
// 0, "%d时%d分" when only the second is 0, "%d时" when minute and second are 0 and the hour is not, and
// nothing when all three are 0. Decimal numbers without leading zeros. GBK.
std::string log_time_text(const std::tm& local_time);

// The date-time text of the current local time.
std::string log_time_now();

}  // namespace quorvane::common
