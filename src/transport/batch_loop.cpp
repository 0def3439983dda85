/*
 * Runs several transfers on one multi handle from the leaseholder's thread. start adds a transfer
 * and records it in running_. drive performs work, reports the finished transfers and otherwise
 * waits. remove aborts one early. Each transfer is finished exactly once by one of these three
 * calls. The pool hands out loops under a mutex and takes them back through the lease's deleter.
 */
#include "transport/batch_loop.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace quorvane::transport {
namespace {

// Idle connections one loop keeps: a few to every host a run's pictures come from.
constexpr long kIdleConnections = 32;

}  // namespace

BatchLoop::BatchLoop() : multi_(make_multi_handle(kIdleConnections)) {}

bool BatchLoop::start(Transfer& transfer) {
    // A refused transfer is finished here, so the caller treats it like any other finished
    // transfer.
    if (!multi_ || !transfer.easy() || curl_multi_add_handle(multi_.get(), transfer.easy()) != CURLM_OK) {
        transfer.finish(CURLE_FAILED_INIT, false);
        return false;
    }
    // Only a pointer is kept; the Transfer must outlive its stay until drive returns it or remove
    // takes it out.
    running_.push_back(&transfer);
    return true;
}

std::vector<Transfer*> BatchLoop::drive(std::chrono::milliseconds limit) {
    std::vector<Transfer*> done;
    int still_running = 0;
    // Performing first lets transfers that are already complete come back without a wait.
    curl_multi_perform(multi_.get(), &still_running);
    int waiting = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &waiting)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        const auto found = std::find_if(running_.begin(), running_.end(),
                                        [&](Transfer* t) { return t->easy() == message->easy_handle; });
        // A message for a handle this loop did not start is skipped.
        if (found == running_.end()) {
            continue;
        }
        Transfer* transfer = *found;
        const CURLcode code = message->data.result;
        running_.erase(found);
        // The handle leaves the multi handle before finish runs, so the library no longer touches
        // it.
        curl_multi_remove_handle(multi_.get(), transfer->easy());
        transfer->finish(code, false);
        done.push_back(transfer);
    }
    // No wait when there are results to hand back, or when nothing is left that could wake the
    // poll.
    if (!done.empty() || running_.empty()) {
        return done;
    }
    // Limits larger than int, such as 3,000,000,000 ms, are clamped to INT_MAX.
    const int wait_ms = static_cast<int>(std::min<long long>(limit.count(), std::numeric_limits<int>::max()));
    if (curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
        // Not expected once the loop exists; a pause keeps a failing poll from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms, 10)));
    }
    return done;
}

void BatchLoop::remove(Transfer& transfer) {
    const auto found = std::find(running_.begin(), running_.end(), &transfer);
    if (found == running_.end()) {
        return;
    }
    running_.erase(found);
    curl_multi_remove_handle(multi_.get(), transfer.easy());
    transfer.finish(CURLE_ABORTED_BY_CALLBACK, true);
}

void BatchLoop::wake() {
    if (multi_) {
        curl_multi_wakeup(multi_.get());
    }
}

BatchLoopPool::Lease BatchLoopPool::lease() {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
        BatchLoop* loop = idle_.back();
        idle_.pop_back();
        // The most recently returned loop is handed out first, so its idle connections get reused.
        return Lease(loop, GiveBack{this});
    }
    try {
        // Keeping idle_'s capacity at least the number of loops lets give_back, which runs in the
        // lease's deleter, push without allocating.
        idle_.reserve(loops_.size() + 1);  // so give_back never allocates
        loops_.push_back(std::make_unique<BatchLoop>());
    } catch (...) {
        // An empty lease: unique_ptr never calls its deleter on null, so nothing is given back.
        return Lease(nullptr, GiveBack{this});
    }
    return Lease(loops_.back().get(), GiveBack{this});
}

void BatchLoopPool::give_back(BatchLoop* loop) {
    std::lock_guard lock(mutex_);
    idle_.push_back(loop);
}

}  // namespace quorvane::transport
