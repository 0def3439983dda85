/*
 * Builds time stamps and log date texts from the local clock. local_now reads the system clock
 * once and breaks it down with localtime_r. seconds_since_epoch_utc8 counts the broken-down fields
 * as civil days and seconds and subtracts eight hours. The stamp functions combine the two, so a
 * stamp equals Unix time only where the local zone is UTC+8.
 */
#include "common/stamps.h"

#include <atomic>
#include <chrono>

#include "common/gbk_literal.h"

namespace quorvane::common {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, so the leap day falls at its end. For 1970-01-01, year
    // becomes 1969, era 4, year_of_era 369 and day_of_year 306. That gives day_of_era 135080, and
    // 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

}  // namespace

std::int64_t seconds_since_epoch_utc8(const std::tm& local_time) {
    const std::int64_t days =
        days_from_civil(local_time.tm_year + 1900, static_cast<unsigned>(local_time.tm_mon + 1),
                        static_cast<unsigned>(local_time.tm_mday));
    const std::int64_t seconds =
        days * 86400 + local_time.tm_hour * 3600 + local_time.tm_min * 60 + local_time.tm_sec;
    // For example, local 1970-01-01 08:00:00 gives 28800 - 28800 = 0.
    return seconds - 8 * 3600;
}

LocalNow local_now() {
    const auto now = std::chrono::system_clock::now();
    const auto since_epoch = now.time_since_epoch();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalNow result;
    localtime_r(&seconds, &result.time);
    result.millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000);
    if (result.millisecond < 0) {
        result.millisecond += 1000;
    }
    return result;
}

std::int64_t second_stamp() {
    return seconds_since_epoch_utc8(local_now().time);
}

std::int64_t millisecond_stamp() {
    const LocalNow now = local_now();
    return seconds_since_epoch_utc8(now.time) * 1000 + now.millisecond;
}

std::int64_t unique_millisecond_stamp() {
    static std::atomic<std::int64_t> previous{0};
    const std::int64_t now = millisecond_stamp();
    std::int64_t last = previous.load();
    std::int64_t next = 0;
    // On failure compare_exchange_weak reloads `last`, and `next` is recomputed from it. Two calls
    // in millisecond 1000 therefore return 1000 and then 1001.
    do {
        next = now > last ? now : last + 1;
    } while (!previous.compare_exchange_weak(last, next));
    return next;
}

std::string log_time_text(const std::tm& t) {
    using namespace literals;
    std::string text = std::to_string(t.tm_year + 1900) + "年"_gbk + std::to_string(t.tm_mon + 1) + "月"_gbk +
                       std::to_string(t.tm_mday) + "日"_gbk;
    // The seconds field decides first. A zero second with a non-zero minute drops only the seconds
    // part, and a zero minute and second keep just the hour.
    if (t.tm_sec != 0) {
        text += std::to_string(t.tm_hour) + "时"_gbk + std::to_string(t.tm_min) + "分"_gbk +
                std::to_string(t.tm_sec) + "秒"_gbk;
    } else if (t.tm_min != 0) {
        text += std::to_string(t.tm_hour) + "时"_gbk + std::to_string(t.tm_min) + "分"_gbk;
    } else if (t.tm_hour != 0) {
        text += std::to_string(t.tm_hour) + "时"_gbk;
    }
    return text;
}

std::string log_time_now() {
    return log_time_text(local_now().time);
}

}  // namespace quorvane::common
