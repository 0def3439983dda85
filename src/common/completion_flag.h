// A one-shot signal that one thread raises and any number of threads wait for.
//
// It costs a waiter one futex wait and the raiser one wake-up, and nothing more: no lock is taken on
// either side, and a raise that no thread waits for makes no system call at all. Everything a thread
// wrote before set() is visible to a thread that then sees is_set() or returns true from wait_for().
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace quorvane::common {

class CompletionFlag {
  public:
    CompletionFlag() = default;
    CompletionFlag(const CompletionFlag&) = delete;
    CompletionFlag& operator=(const CompletionFlag&) = delete;

    // Raises the flag and wakes every waiter. Raising it again changes nothing.
    void set() noexcept;
    bool is_set() const noexcept { return state_.load(std::memory_order_acquire) == kSet; }
    // Waits until the flag is raised or `limit` has passed. True when it was raised; a limit of zero or
    // less only looks.
    bool wait_for(std::chrono::milliseconds limit) const noexcept;

  private:
    static constexpr std::uint32_t kClear = 0;
    static constexpr std::uint32_t kWaitedFor = 1;  // clear, and a thread waits (or is about to)
    static constexpr std::uint32_t kSet = 2;
    mutable std::atomic<std::uint32_t> state_{kClear};
};

}  // namespace quorvane::common
