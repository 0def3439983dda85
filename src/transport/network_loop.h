// The process's one network thread: a single curl multi handle drives every transfer, so all requests
// share one connection pool and one DNS cache, and every transfer can be removed at once from the outside.
//
// Internal to the transport. Callers never wait inside the network library: they hand a Transfer to
// start() and wait on the transfer itself; abort() makes the loop remove it within one loop round (the
// loop is woken with curl_multi_wakeup, so this holds even while no data flows). Connections are pooled
// in the multi handle rather than in a share object, because a connection cache shared between
// concurrently running threads is not safe in libcurl.
#pragma once

#include <curl/curl.h>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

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
    struct Operation {
        enum class Kind { Start, Abort, Job } kind;
        std::shared_ptr<Transfer> transfer;
        const std::function<void()>* job = nullptr;
        std::promise<void>* done = nullptr;
    };

    void post(Operation operation);
    void thread_main();
    void apply(Operation& operation);
    void collect_finished();

    CURLM* multi_ = nullptr;
    std::mutex queue_mutex_;
    std::deque<Operation> queue_;
    bool stopping_ = false;
    std::function<void()> round_hook_;
    int round_period_ms_ = 1000;
    // Loop thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> running_;
    std::thread thread_;
};

}  // namespace quorvane::transport
