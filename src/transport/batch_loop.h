// BatchLoop: a network-library multi handle that its caller drives with several transfers at once.
//
// Internal to the transport. The parallel picture fetch (Transport::fetch_web_files) runs up to a few
// plain file requests side by side on the caller's own thread: the caller starts transfers, drives the
// loop in poll rounds and collects the ones that finished, in any order. Like a CallerLoop, a loop keeps
// its own idle connections (kept alive per host for the next batch) and is leased from a pool by one
// caller at a time, the most recently returned loop first, so a worker's batches in a row reuse its
// connections.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "transport/transfer.h"

namespace quorvane::transport {

class BatchLoop {
  public:
    BatchLoop();
    // Closes the idle connections. No transfer may be running.
    ~BatchLoop() = default;
    BatchLoop(const BatchLoop&) = delete;
    BatchLoop& operator=(const BatchLoop&) = delete;

    // Hands the transfer to the network library. False when the library refused it: the transfer is then
    // finished as failed. The leaseholder's thread only, like drive and remove.
    bool start(Transfer& transfer);
    // One round: moves every started transfer on, then waits up to `limit` for one of their sockets (or
    // wake()). Transfers that finished are finished (Transfer::finish) and returned.
    std::vector<Transfer*> drive(std::chrono::milliseconds limit);
    // Takes a transfer that is still running out of the network library and finishes it as aborted.
    void remove(Transfer& transfer);
    // From any thread, at any time: ends the current wait of drive at once.
    void wake();

  private:
    MultiHandle multi_;
    std::vector<Transfer*> running_;
};

class BatchLoopPool {
  public:
    struct GiveBack {
        BatchLoopPool* pool;
        void operator()(BatchLoop* loop) const { pool->give_back(loop); }
    };
    // Returns its loop to the pool when it ends; empty when no loop could be made.
    using Lease = std::unique_ptr<BatchLoop, GiveBack>;

    BatchLoopPool() = default;
    // Every lease must have ended. Loops live as long as the pool, so a late wake() reaches a live loop.
    ~BatchLoopPool() = default;
    BatchLoopPool(const BatchLoopPool&) = delete;
    BatchLoopPool& operator=(const BatchLoopPool&) = delete;

    Lease lease();

  private:
    void give_back(BatchLoop* loop);

    std::mutex mutex_;
    std::vector<std::unique_ptr<BatchLoop>> loops_;
    std::vector<BatchLoop*> idle_;
};

}  // namespace quorvane::transport
