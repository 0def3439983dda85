#include "transport/network_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace quorvane::transport {
namespace {

// The most ready descriptors taken from one epoll wait; more stay ready for the next round.
constexpr int kEventBatch = 64;

unsigned epoll_events_for(int what) {
    switch (what) {
        case CURL_POLL_IN:
            return EPOLLIN;
        case CURL_POLL_OUT:
            return EPOLLOUT;
        case CURL_POLL_INOUT:
            return EPOLLIN | EPOLLOUT;
        default:
            return 0;
    }
}

// What the network library is told about a ready socket. An error or hang-up is reported as readiness
// for what the socket is watched for, so the library's own read or write finds out what happened.
int library_flags(unsigned ready, unsigned watched) {
    if (ready & (EPOLLERR | EPOLLHUP)) {
        ready |= watched;
    }
    int flags = 0;
    if (ready & EPOLLIN) {
        flags |= CURL_CSELECT_IN;
    }
    if (ready & EPOLLOUT) {
        flags |= CURL_CSELECT_OUT;
    }
    return flags != 0 ? flags : CURL_CSELECT_ERR;
}

}  // namespace

NetworkLoop::NetworkLoop()
    : epoll_(epoll_create1(EPOLL_CLOEXEC)),
      wake_event_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      multi_(curl_multi_init()) {
    // Enough idle connections for every worker and page fetch to keep one per host.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 32L);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &NetworkLoop::on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &NetworkLoop::on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_event_.get();
    epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_event_.get(), &event);
    thread_ = std::thread([this] { thread_main(); });
}

NetworkLoop::~NetworkLoop() {
    {
        std::lock_guard lock(queue_mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    curl_multi_cleanup(multi_);
}

void NetworkLoop::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_event_.get(), &one, sizeof one);
}

void NetworkLoop::post(Operation operation) {
    bool asleep = false;
    {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(operation));
        asleep = sleeping_;
        sleeping_ = false;
    }
    // A loop that is awake looks at the queue before it sleeps again.
    if (asleep) {
        wake();
    }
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

int NetworkLoop::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) noexcept {
    auto* loop = static_cast<NetworkLoop*>(self);
    const int epoll = loop->epoll_.get();
    if (what == CURL_POLL_REMOVE) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, socket, nullptr);
        loop->watched_.erase(socket);
        return 0;
    }
    epoll_event event{};
    event.events = epoll_events_for(what);
    event.data.fd = socket;
    // The library may close a socket it asked to have watched and open another under the same number:
    // the kernel forgets a closed descriptor, so either operation can be the right one.
    const bool known = loop->watched_.contains(socket);
    if (epoll_ctl(epoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &event) != 0) {
        epoll_ctl(epoll, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, socket, &event);
    }
    try {
        loop->watched_[socket] = event.events;
    } catch (...) {
        return -1;
    }
    return 0;
}

int NetworkLoop::on_timer(CURLM*, long timeout_ms, void* self) noexcept {
    auto* loop = static_cast<NetworkLoop*>(self);
    if (timeout_ms < 0) {
        loop->timer_.reset();
    } else {
        loop->timer_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    return 0;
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

int NetworkLoop::wait_limit(int longest_ms) const {
    if (!timer_) {
        return longest_ms;
    }
    auto left = *timer_ - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return left_ms < longest_ms ? static_cast<int>(left_ms) : longest_ms;
}

void NetworkLoop::wait_and_act(int longest_ms) {
    int limit = wait_limit(longest_ms);
    {
        std::lock_guard lock(queue_mutex_);
        if (!queue_.empty() || stopping_) {
            limit = 0;
        } else if (limit > 0) {
            sleeping_ = true;
        }
    }
    std::array<epoll_event, kEventBatch> ready{};
    int count = epoll_wait(epoll_.get(), ready.data(), kEventBatch, limit);
    if (limit > 0) {
        std::lock_guard lock(queue_mutex_);
        sleeping_ = false;
    }
    if (count < 0 && errno != EINTR) {
        // Not expected once both descriptors exist; a pause keeps the loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(limit, 10)));
    }
    int running = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ready[i].data.fd;
        if (fd == wake_event_.get()) {
            std::uint64_t posted = 0;
            [[maybe_unused]] ssize_t taken = ::read(fd, &posted, sizeof posted);
            continue;
        }
        auto watched = watched_.find(fd);
        if (watched == watched_.end()) {
            continue;  // let go of by the library while handling an earlier socket of this round
        }
        curl_multi_socket_action(multi_, fd, library_flags(ready[i].events, watched->second), &running);
    }
    if (timer_ && *timer_ <= Clock::now()) {
        timer_.reset();  // the library sets the next one while it acts
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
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
        wait_and_act(round_period_ms_);
        collect_finished();
        if (round_hook_) {
            round_hook_();
        }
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
