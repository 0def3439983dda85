// CallerLoop: a network-library multi handle that the waiting thread drives itself.
//
// Internal to the transport. A caller that does nothing but wait for its request (a generation worker, a
// synchronous request) runs the transfer on its own thread rather than handing it to the network thread:
// no hand-over and no second thread to wake, and the caller sleeps in poll on the transfer's own sockets.
// A caller that must process window events while it waits keeps using the network thread.
//
// Loops are leased from a CallerLoopPool, one caller at a time, and hold one transfer at a time. Each
// loop keeps its own idle connections (a connection cache shared between concurrently running threads is
// not safe in the network library), so the connections a loop kept serve whichever caller leases it next;
// the pool hands out the most recently returned loop first. Cookies, DNS answers and TLS sessions are
// still shared by every transfer through the cookie store's share object.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "transport/transfer.h"

namespace quorvane::transport {

class CallerLoop {
  public:
    CallerLoop();
    // Closes the idle connections. No transfer may be running.
    ~CallerLoop() = default;
    CallerLoop(const CallerLoop&) = delete;
    CallerLoop& operator=(const CallerLoop&) = delete;

    // Hands the transfer to the network library. False when the library refused it: the transfer is then
    // finished as failed. The leaseholder's thread only, like run_for and remove.
    bool start(Transfer& transfer);
    // Drives the started transfer until it finishes or `limit` has passed; true when it finished. An abort
    // requested on the transfer (and announced with wake()) ends it as aborted within one poll round.
    bool run_for(Transfer& transfer, std::chrono::milliseconds limit);
    // Takes a transfer that is still running out of the network library and finishes it as aborted.
    void remove(Transfer& transfer);
    // From any thread, at any time: ends the current wait of run_for at once, so that it looks at the
    // transfer's abort request. Harmless when no wait is under way or the loop holds another transfer.
    void wake();

  private:
    // Finishes the transfer when the library reports it done. True when it did.
    bool collect(Transfer& transfer);

    MultiHandle multi_;
    bool running_ = false;  // the transfer is in the library
};

class CallerLoopPool {
  public:
    // Returns its loop to the pool when it ends.
    class Lease {
      public:
        Lease() = default;
        Lease(CallerLoopPool* pool, CallerLoop* loop) : pool_(pool), loop_(loop) {}
        ~Lease() { release(); }
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        CallerLoop* get() const { return loop_; }
        CallerLoop* operator->() const { return loop_; }
        explicit operator bool() const { return loop_ != nullptr; }

      private:
        void release();
        CallerLoopPool* pool_ = nullptr;
        CallerLoop* loop_ = nullptr;
    };

    CallerLoopPool() = default;
    // Every lease must have ended. Loops live as long as the pool, so a late wake() from an abort that
    // raced with the end of its transfer still reaches a live loop.
    ~CallerLoopPool() = default;
    CallerLoopPool(const CallerLoopPool&) = delete;
    CallerLoopPool& operator=(const CallerLoopPool&) = delete;

    // A loop for the calling thread: the one returned last, or a new one when every loop is leased.
    // An empty lease when no loop could be made.
    Lease lease();

  private:
    void give_back(CallerLoop* loop);

    std::mutex mutex_;
    std::vector<std::unique_ptr<CallerLoop>> loops_;
    std::vector<CallerLoop*> idle_;
};

}  // namespace quorvane::transport
