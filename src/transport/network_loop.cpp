#include "transport/network_loop.h"

namespace quorvane::transport {

NetworkLoop::NetworkLoop() : multi_(curl_multi_init()) {
    // Enough idle connections for every worker and page fetch to keep one per host.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 32L);
    thread_ = std::thread([this] { thread_main(); });
}

NetworkLoop::~NetworkLoop() {
    {
        std::lock_guard lock(queue_mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

void NetworkLoop::post(Operation operation) {
    {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(operation));
    }
    curl_multi_wakeup(multi_);
}

void NetworkLoop::start(std::shared_ptr<Transfer> transfer) {
    post({Operation::Kind::Start, std::move(transfer)});
}

void NetworkLoop::abort(std::shared_ptr<Transfer> transfer) {
    // A transfer receiving data stops at its next chunk, within the current round; the posted abort
    // removes one that stays silent.
    transfer->request_abort();
    post({Operation::Kind::Abort, std::move(transfer)});
}

void NetworkLoop::run(const std::function<void()>& job) {
    if (std::this_thread::get_id() == thread_.get_id()) {
        job();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    post({Operation::Kind::Job, nullptr, &job, &done});
    finished.wait();
}

void NetworkLoop::set_round_hook(std::function<void()> hook, std::chrono::milliseconds period) {
    run([&] {
        round_hook_ = std::move(hook);
        round_period_ms_ = static_cast<int>(period.count());
    });
}

void NetworkLoop::apply(Operation& operation) {
    switch (operation.kind) {
        case Operation::Kind::Start: {
            CURL* easy = operation.transfer->easy();
            if (!easy || curl_multi_add_handle(multi_, easy) != CURLM_OK) {
                operation.transfer->finish(CURLE_FAILED_INIT, false);
                return;
            }
            running_.emplace(easy, std::move(operation.transfer));
            return;
        }
        case Operation::Kind::Abort: {
            auto found = running_.find(operation.transfer->easy());
            if (found == running_.end()) {
                return;
            }
            curl_multi_remove_handle(multi_, found->first);
            found->second->finish(CURLE_ABORTED_BY_CALLBACK, true);
            running_.erase(found);
            return;
        }
        case Operation::Kind::Job:
            (*operation.job)();
            operation.done->set_value();
            return;
    }
}

void NetworkLoop::collect_finished() {
    int waiting = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &waiting)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        auto found = running_.find(message->easy_handle);
        CURLcode code = message->data.result;
        curl_multi_remove_handle(multi_, message->easy_handle);
        if (found != running_.end()) {
            found->second->finish(code, false);
            running_.erase(found);
        }
    }
}

void NetworkLoop::thread_main() {
    while (true) {
        std::deque<Operation> operations;
        bool stopping = false;
        {
            std::lock_guard lock(queue_mutex_);
            operations.swap(queue_);
            stopping = stopping_;
        }
        for (Operation& operation : operations) {
            if (stopping && operation.kind == Operation::Kind::Start) {
                operation.transfer->finish(CURLE_ABORTED_BY_CALLBACK, true);
                continue;
            }
            apply(operation);
        }
        if (stopping) {
            break;
        }
        int still_running = 0;
        curl_multi_perform(multi_, &still_running);
        collect_finished();
        if (round_hook_) {
            round_hook_();
        }
        curl_multi_poll(multi_, nullptr, 0, round_period_ms_, nullptr);
    }
    for (auto& [easy, transfer] : running_) {
        curl_multi_remove_handle(multi_, easy);
        transfer->finish(CURLE_ABORTED_BY_CALLBACK, true);
    }
    running_.clear();
    if (round_hook_) {
        round_hook_();
    }
}

}  // namespace quorvane::transport
