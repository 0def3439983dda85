// Flight: a transfer in the air, tied to the caller's scope.
//
// Internal to the transport. A flight runs its transfer on the network thread, for a caller that does
// other work while it waits, or on a CallerLoop leased for the flight, for a caller that only waits: then
// the caller's own waits (wait_for) drive the transfer, and it makes no progress between them. Starting
// registers the transfer's abort with the request group (a cancelled group refuses to start it); leaving
// the scope aborts the transfer if it is still running, waits for the network thread to let go of it (or
// takes it out of the caller's loop) and unregisters it. No lock is held while the caller waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "transport/caller_loop.h"
#include "transport/network_loop.h"
#include "transport/request_group.h"
#include "transport/request_spec.h"
#include "transport/transfer.h"

namespace quorvane::transport {

class Flight {
  public:
    // On the network thread.
    Flight(NetworkLoop& loop, std::shared_ptr<Transfer> transfer, RequestGroup* group);
    // On a loop of `callers`, driven by the calling thread's waits. The flight must stay on that thread.
    Flight(CallerLoopPool& callers, std::shared_ptr<Transfer> transfer, RequestGroup* group);
    ~Flight();
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;

    // False when the group was already cancelled: nothing was sent.
    bool started() const { return started_; }
    bool finished() const { return !started_ || transfer_->finished(); }
    // True when the transfer finished within the wait.
    bool wait_for(std::chrono::milliseconds limit) const;
    // Aborts the transfer if it is still running. A caller-driven flight takes it out of its loop at once;
    // otherwise this returns once the network thread has let go of it (or after a second at the very most,
    // leaving the transfer to the network thread).
    void stop();
    // Finished on its own rather than by an abort.
    bool completed() const { return started_ && transfer_->finished() && !transfer_->aborted(); }
    const Transfer& transfer() const { return *transfer_; }
    Transfer& transfer() { return *transfer_; }
    // How the flight ended, for a caller whose own time-out did not pass: cancelled when the group was
    // cancelled before the start or the transfer was aborted; otherwise from the transfer's outcome.
    RequestStatus status() const;

  private:
    // Registers the abort with the group; false when the group is cancelled.
    bool enter_group(std::function<void()> abort);

    NetworkLoop* loop_ = nullptr;   // network-thread flights
    CallerLoopPool::Lease caller_;  // caller-driven flights
    std::shared_ptr<Transfer> transfer_;
    RequestGroup* group_;
    std::uint64_t group_id_ = 0;
    bool started_ = false;
};

// How a finished transfer ended: cancelled when aborted, else from its outcome.
RequestStatus finished_transfer_status(const Transfer& transfer);

// Writes `status` through `out` when the caller asked for it.
inline void report_status(RequestStatus* out, RequestStatus status) {
    if (out) {
        *out = status;
    }
}

}  // namespace quorvane::transport
