/*
 * Holds a group's cancel and pause flags and its in-flight abort callbacks under one mutex. Every
 * change a waiter must see is announced through one condition variable.
 */
#include "transport/request_group.h"

#include <vector>

namespace quorvane::transport {

void RequestGroup::cancel() {
    // The aborts are copied out and run after the mutex is released. This way an abort that
    // reaches back into the group, such as leave(), does not block on the held mutex.
    std::vector<std::function<void()>> aborts;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        for (auto& [id, abort] : in_flight_) {
            aborts.push_back(abort);
        }
    }
    changed_.notify_all();
    for (auto& abort : aborts) {
        abort();
    }
}

bool RequestGroup::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void RequestGroup::pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void RequestGroup::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    changed_.notify_all();
}

bool RequestGroup::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool RequestGroup::wait_while_paused() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !paused_ || cancelled_; });
    return !cancelled_;
}

std::uint64_t RequestGroup::enter(std::function<void()> abort) {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        return 0;
    }
    // Ids start at 1, which keeps 0 free to mean "refused".
    std::uint64_t id = next_id_++;
    in_flight_.emplace(id, std::move(abort));
    return id;
}

void RequestGroup::leave(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    in_flight_.erase(id);
}

}  // namespace quorvane::transport
