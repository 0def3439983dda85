/*
 * Runs one transfer at a time on the calling thread through a network-library multi handle, and
 * pools such loops for reuse. start adds the transfer's easy handle. run_for then repeats perform,
 * a scan of finished messages and a bounded poll until the transfer finishes, an abort is seen or
 * the deadline passes. collect and remove each take the handle out, clear running_ and finish the
 * transfer. CallerLoopPool keeps every loop it made in loops_ and the unleased ones in idle_, both
 * under one mutex; a Lease puts its loop back in idle_ when released.
 */
#include "transport/caller_loop.h"

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

namespace quorvane::transport {
namespace {

using Clock = std::chrono::steady_clock;

// Idle connections one loop keeps: one to every host a run touches, with room to spare.
constexpr long kIdleConnections = 16;

}  // namespace

CallerLoop::CallerLoop() : multi_(make_multi_handle(kIdleConnections)) {}

bool CallerLoop::start(Transfer& transfer) {
    // Any failure here leaves running_ false, so a later run_for skips its loop and returns
    // transfer.finished() at once.
    if (!multi_ || !transfer.easy() || curl_multi_add_handle(multi_.get(), transfer.easy()) != CURLM_OK) {
        transfer.finish(CURLE_FAILED_INIT, false);
        return false;
    }
    running_ = true;
    return true;
}

bool CallerLoop::collect(Transfer& transfer) {
    int waiting = 0;
    // curl_multi_info_read consumes each message it returns; messages of other kinds or for other
    // handles are passed over, and only this transfer's DONE message ends the scan.
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &waiting)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != transfer.easy()) {
            continue;
        }
        CURLcode code = message->data.result;
        // The handle leaves the multi handle before finish is called, so the loop can take the
        // next start.
        curl_multi_remove_handle(multi_.get(), transfer.easy());
        running_ = false;
        transfer.finish(code, false);
        return true;
    }
    return false;
}

bool CallerLoop::run_for(Transfer& transfer, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (running_) {
        // Checked before each perform, so an abort announced through wake() ends the transfer
        // within one round.
        if (transfer.abort_requested()) {
            remove(transfer);
            break;
        }
        int still_running = 0;
        curl_multi_perform(multi_.get(), &still_running);
        if (collect(transfer)) {
            break;
        }
        // Rounded up so that a remainder under a millisecond still waits: 0.4 ms left gives 1, not
        // 0.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            // Time ran out with the transfer still in the library: running_ stays true, so the
            // caller may call run_for again or remove it.
            return false;
        }
        // The library shortens the wait to its own next time-out; wake() ends it at once.
        int wait_ms = static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
        if (curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
            // Not expected once the loop exists; a pause keeps a failing poll from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms, 10)));
        }
    }
    // Reached after collect or remove finished the transfer; the result is whatever the transfer
    // reports.
    return transfer.finished();
}

void CallerLoop::remove(Transfer& transfer) {
    // Does nothing once collect or a refused start has left the transfer out of the library, so an
    // abort racing with completion does not finish it a second time.
    if (!running_) {
        return;
    }
    curl_multi_remove_handle(multi_.get(), transfer.easy());
    running_ = false;
    transfer.finish(CURLE_ABORTED_BY_CALLBACK, true);
}

void CallerLoop::wake() {
    if (multi_) {
        curl_multi_wakeup(multi_.get());
    }
}

// The moved-from lease is emptied, so its destructor gives nothing back to the pool.
CallerLoopPool::Lease::Lease(Lease&& other) noexcept : pool_(other.pool_), loop_(other.loop_) {
    other.pool_ = nullptr;
    other.loop_ = nullptr;
}

CallerLoopPool::Lease& CallerLoopPool::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // The loop this lease held goes back first, so overwriting a lease never loses a loop.
        release();
        pool_ = std::exchange(other.pool_, nullptr);
        loop_ = std::exchange(other.loop_, nullptr);
    }
    return *this;
}

void CallerLoopPool::Lease::release() {
    if (pool_ && loop_) {
        pool_->give_back(loop_);
    }
    pool_ = nullptr;
    loop_ = nullptr;
}

CallerLoopPool::Lease CallerLoopPool::lease() {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
        CallerLoop* loop = idle_.back();
        idle_.pop_back();
        return Lease(this, loop);
    }
    try {
        // One idle slot per loop ever made lets idle_ hold every loop at once, the most give_back
        // can push.
        idle_.reserve(loops_.size() + 1);  // so give_back never allocates
        loops_.push_back(std::make_unique<CallerLoop>());
    } catch (...) {
        // Allocation failed: an empty lease, which the caller tests with operator bool.
        return {};
    }
    return Lease(this, loops_.back().get());
}

// Called from Lease::release; the mutex serialises leases ending on several threads at once.
void CallerLoopPool::give_back(CallerLoop* loop) {
    std::lock_guard lock(mutex_);
    idle_.push_back(loop);
}

}  // namespace quorvane::transport
