// The process's one network thread: a single curl multi handle drives the transfers of callers that do
// other work while they wait (window events), and every transfer can be removed at once from the outside.
// Callers that only wait drive their own transfers instead (caller_loop.h).
//
// Internal to the transport. Callers never wait inside the network library: they hand a Transfer to
// start() and wait on the transfer itself; abort() makes the loop remove it within one loop round (a
// sleeping loop is woken through an event descriptor, so this holds even while no data flows). Connections
// are pooled in the multi handle rather than in a share object, because a connection cache shared between
// concurrently running threads is not safe in libcurl.
//
// The loop sleeps in epoll on the sockets the network library asks it to watch, its timer and the wake-up
// descriptor, and hands the library only the sockets that became ready (or its timer when it runs out), so
// a round costs in proportion to what happened rather than to the transfers in flight. Posting an
// operation writes the wake-up descriptor only while the loop sleeps or is about to.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "common/file_descriptor.h"
#include "transport/transfer.h"

namespace quorvane::transport {

class NetworkLoop {
  public:
    NetworkLoop();
    // Aborts the transfers still running and ends the thread.
    ~NetworkLoop();
    NetworkLoop(const NetworkLoop&) = delete;
    NetworkLoop& operator=(const NetworkLoop&) = delete;

    // Runs the transfer. It finishes on its own, or aborted when abort() is called or the loop ends.
    void start(std::shared_ptr<Transfer> transfer);
    // Removes the transfer from the network library if it is still running. Returns at once; a transfer
    // receiving data stops at its next chunk, and every transfer reports finished() within one loop round.
    void abort(std::shared_ptr<Transfer> transfer);
    // Runs `job` on the loop thread and waits for it (runs it directly when called on the loop thread).
    void run(const std::function<void()>& job);
    // `hook` runs on the loop thread after every round, and at least every `period`.
    void set_round_hook(std::function<void()> hook, std::chrono::milliseconds period);

  private:
    using Clock = std::chrono::steady_clock;
    struct Operation {
        enum class Kind { Start, Abort, Job } kind;
        std::shared_ptr<Transfer> transfer;
        const std::function<void()>* job = nullptr;
        std::promise<void>* done = nullptr;
    };

    void post(Operation operation);
    void wake();
    void thread_main();
    void apply(Operation& operation);
    void collect_finished();
    // Sleeps until a watched socket is ready, the library's timer runs out, an operation is posted or the
    // round period passes; then hands the library what happened.
    void wait_and_act(int longest_ms);
    // Milliseconds until the library's timer runs out (rounded up), or `longest_ms` when that is sooner.
    int wait_limit(int longest_ms) const;

    // Network-library callbacks (loop thread).
    static int on_socket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data) noexcept;
    static int on_timer(CURLM* multi, long timeout_ms, void* self) noexcept;

    common::FileDescriptor epoll_;
    common::FileDescriptor wake_event_;
    CURLM* multi_ = nullptr;
    std::mutex queue_mutex_;
    std::deque<Operation> queue_;
    bool stopping_ = false;
    // The loop is asleep (or about to be) and must be woken for a posted operation.
    bool sleeping_ = false;
    std::function<void()> round_hook_;
    int round_period_ms_ = 1000;
    // Loop thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> running_;
    std::unordered_map<curl_socket_t, unsigned> watched_;  // socket -> epoll events
    std::optional<Clock::time_point> timer_;
    std::thread thread_;
};

}  // namespace quorvane::transport
