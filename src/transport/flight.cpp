#include "transport/flight.h"

namespace quorvane::transport {

Flight::Flight(NetworkLoop& loop, std::shared_ptr<Transfer> transfer, RequestGroup* group)
    : loop_(loop), transfer_(std::move(transfer)), group_(group) {
    if (!transfer_ || !transfer_->easy()) {
        return;
    }
    if (group_) {
        NetworkLoop* network = &loop_;
        std::shared_ptr<Transfer> target = transfer_;
        group_id_ = group_->enter([network, target] { network->abort(target); });
        if (group_id_ == 0) {
            return;
        }
    }
    started_ = true;
    loop_.start(transfer_);
}

Flight::~Flight() {
    stop();
    if (group_ && group_id_ != 0) {
        group_->leave(group_id_);
    }
}

RequestStatus Flight::status() const {
    if (!transfer_) {
        return RequestStatus::NotSent;
    }
    if (!started_) {
        return transfer_->easy() ? RequestStatus::Cancelled : RequestStatus::Failed;
    }
    if (!transfer_->finished()) {
        return RequestStatus::TimedOut;  // the network thread did not let go within stop()'s wait
    }
    if (transfer_->aborted()) {
        return RequestStatus::Cancelled;
    }
    if (transfer_->body_cap_exceeded()) {
        return RequestStatus::TooLarge;
    }
    switch (transfer_->code()) {
        case CURLE_OK:
            return RequestStatus::Completed;
        case CURLE_OPERATION_TIMEDOUT:
            return RequestStatus::TimedOut;
        default:
            return RequestStatus::Failed;
    }
}

bool Flight::wait_for(std::chrono::milliseconds limit) const {
    return !started_ || transfer_->wait_for(limit);
}

void Flight::stop() {
    if (!started_ || transfer_->finished()) {
        return;
    }
    loop_.abort(transfer_);
    transfer_->wait_for(std::chrono::seconds(1));
}

}  // namespace quorvane::transport
