/*
 * Runs one transfer either on the shared network thread or on a caller loop leased from a pool,
 * after registering an abort callback with an optional request group. Each constructor sets
 * started_ only once the group accepts the flight. status(), wait_for() and stop() first branch on
 * started_, then on whether caller_ holds a lease. The destructor stops a running transfer before
 * leaving the group.
 */
#include "transport/flight.h"

namespace quorvane::transport {

Flight::Flight(NetworkLoop& loop, std::shared_ptr<Transfer> transfer, RequestGroup* group)
    : loop_(&loop), transfer_(std::move(transfer)), group_(group) {
    // A missing transfer or easy handle leaves the flight unstarted; status() then gives NotSent
    // or Failed.
    if (!transfer_ || !transfer_->easy()) {
        return;
    }
    NetworkLoop* network = loop_;
    std::shared_ptr<Transfer> target = transfer_;
    // The callback holds its own reference to the transfer, so it stays valid for as long as the
    // group keeps it.
    if (!enter_group([network, target] { network->abort(target); })) {
        return;
    }
    started_ = true;
    loop_->start(transfer_);
}

Flight::Flight(CallerLoopPool& callers, std::shared_ptr<Transfer> transfer, RequestGroup* group)
    : transfer_(std::move(transfer)), group_(group) {
    if (!transfer_ || !transfer_->easy()) {
        return;
    }
    caller_ = callers.lease();
    if (!caller_) {
        // Because the transfer is marked finished, wait_for and stop return at once, and status()
        // maps the code to Failed.
        transfer_->finish(CURLE_OUT_OF_MEMORY, false);
        started_ = true;  // a failed transfer, not a cancelled one
        return;
    }
    // The loop outlives the flight (the pool keeps it), so an abort that comes late still wakes a live
    // loop; at worst it wakes the next caller's wait once for nothing.
    CallerLoop* loop = caller_.get();
    std::shared_ptr<Transfer> target = transfer_;
    if (!enter_group([loop, target] {
            target->request_abort();
            loop->wake();
        })) {
        return;
    }
    started_ = true;
    caller_->start(*transfer_);
}

Flight::~Flight() {
    stop();
    // An id of 0 means the flight never entered the group or was refused, so there is nothing to
    // leave.
    if (group_ && group_id_ != 0) {
        group_->leave(group_id_);
    }
}

bool Flight::enter_group(std::function<void()> abort) {
    if (!group_) {
        return true;
    }
    group_id_ = group_->enter(std::move(abort));
    // The group answers 0 when it refuses the flight.
    return group_id_ != 0;
}

RequestStatus Flight::status() const {
    if (!transfer_) {
        return RequestStatus::NotSent;
    }
    if (!started_) {
        // Unstarted with an easy handle can only mean the group refused the flight; without a
        // handle it could not be sent.
        return transfer_->easy() ? RequestStatus::Cancelled : RequestStatus::Failed;
    }
    if (!transfer_->finished()) {
        return RequestStatus::TimedOut;  // the network thread did not let go within stop()'s wait
    }
    return finished_transfer_status(*transfer_);
}

RequestStatus finished_transfer_status(const Transfer& transfer) {
    // An abort is checked first, so an aborted transfer whose code is CURLE_OK still reports
    // Cancelled, and a body over its cap reports TooLarge whatever its code.
    if (transfer.aborted()) {
        return RequestStatus::Cancelled;
    }
    if (transfer.body_cap_exceeded()) {
        return RequestStatus::TooLarge;
    }
    switch (transfer.code()) {
        case CURLE_OK:
            return RequestStatus::Completed;
        case CURLE_OPERATION_TIMEDOUT:
            return RequestStatus::TimedOut;
        default:
            return RequestStatus::Failed;
    }
}

bool Flight::wait_for(std::chrono::milliseconds limit) const {
    // An unstarted flight counts as finished, so the wait returns true at once.
    if (!started_ || transfer_->finished()) {
        return true;
    }
    if (caller_) {
        return caller_->run_for(*transfer_, limit);
    }
    return transfer_->wait_for(limit);
}

void Flight::stop() {
    if (!started_ || transfer_->finished()) {
        return;
    }
    if (caller_) {
        caller_->remove(*transfer_);
        return;
    }
    loop_->abort(transfer_);
    // A transfer the network thread still holds after a second stays unfinished, and status() then
    // reports TimedOut.
    transfer_->wait_for(std::chrono::seconds(1));
}

}  // namespace quorvane::transport
