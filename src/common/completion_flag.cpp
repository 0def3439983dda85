#include "common/completion_flag.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace quorvane::common {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t* futex_word(std::atomic<std::uint32_t>& state) {
    return reinterpret_cast<std::uint32_t*>(&state);
}

}  // namespace

void CompletionFlag::set() noexcept {
    if (state_.exchange(kSet, std::memory_order_acq_rel) == kWaitedFor) {
        syscall(SYS_futex, futex_word(state_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

bool CompletionFlag::wait_for(std::chrono::milliseconds limit) const noexcept {
    using Clock = std::chrono::steady_clock;
    std::uint32_t state = state_.load(std::memory_order_acquire);
    if (state == kSet) {
        return true;
    }
    const auto start = Clock::now();
    while (state != kSet) {
        if (state == kClear && !state_.compare_exchange_weak(state, kWaitedFor, std::memory_order_acquire)) {
            continue;  // `state` now holds what the flag changed to
        }
        const auto left = limit - (Clock::now() - start);
        if (left <= Clock::duration::zero()) {
            return false;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count());
        // Returns at once when the word is no longer kWaitedFor; a wake-up, a signal or the time-out end it
        // otherwise. Each case is sorted out by looking at the word again.
        syscall(SYS_futex, futex_word(state_), FUTEX_WAIT_PRIVATE, kWaitedFor, &timeout, nullptr, 0);
        state = state_.load(std::memory_order_acquire);
    }
    return true;
}

}  // namespace quorvane::common
