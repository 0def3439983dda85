// One transfer: its easy handle, what it sends and what comes back.
//
// Internal to the transport. The caller fills the handle and gives the transfer to a loop: the network
// thread's (NetworkLoop::start; the loop thread then runs the callbacks that fill the body and the header
// block, and finishes the transfer) or a CallerLoop that the caller drives itself. The outputs may be read
// only once finished() is true.
//
// The callbacks never let an exception reach the network library: a failed allocation fails the transfer
// (out_of_memory()), and the body grows with the bytes that arrive rather than by the size a server
// announces. An abort requested from any thread is seen by the next callback, which stops the transfer,
// so a transfer receiving at full speed ends at its next chunk of data.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/completion_flag.h"

namespace quorvane::transport {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
// Closes its idle connections when it goes; no transfer may still be added to it then.
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;

// A multi handle that keeps at most `idle_connections` idle connections; empty when the library cannot
// make one.
inline MultiHandle make_multi_handle(long idle_connections) {
    MultiHandle multi(curl_multi_init());
    if (multi) {
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, idle_connections);
    }
    return multi;
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

class Transfer {
  public:
    // `body_cap`: the most body bytes accepted; a larger body fails the transfer.
    explicit Transfer(std::size_t body_cap);
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The handle, with the write and header callbacks already installed. Valid while the transfer lives.
    CURL* easy() const { return easy_.get(); }
    // Keeps the header lines (and the request body) alive for as long as the handle needs them.
    void set_header_lines(const std::vector<std::string>& lines);
    void set_post_body(std::string body);

    // Before the start: records when the transfer resolved, connected and last moved bytes, for a caller
    // that times each phase itself (phase_deadline).
    void watch_phases();
    // From the waiting thread: when the current phase times out, given the transfer's start and the time
    // each phase may take. Resolving gets `each` from the start, connecting `each` from the resolve, and
    // once connected the exchange may stand still (nothing sent or received) for `each` at a time.
    std::chrono::steady_clock::time_point phase_deadline(std::chrono::steady_clock::time_point start,
                                                         std::chrono::milliseconds each) const;

    // From any thread: the next callback of the transfer stops it; it then finishes as aborted.
    void request_abort() { abort_requested_.store(true, std::memory_order_relaxed); }
    bool abort_requested() const { return abort_requested_.load(std::memory_order_relaxed); }

    // Waiting, from any thread other than the loop's.
    bool finished() const { return finished_.is_set(); }
    // True when the transfer finished within the wait.
    bool wait_for(std::chrono::milliseconds limit) const { return finished_.wait_for(limit); }

    // Outputs, once finished.
    CURLcode code() const { return code_; }
    bool aborted() const { return aborted_; }
    bool body_cap_exceeded() const { return body_cap_exceeded_; }
    bool out_of_memory() const { return out_of_memory_; }
    const std::string& body() const { return body_; }
    // Moves the body out; body() is empty afterwards. For the one caller that hands the body on.
    std::string take_body() { return std::move(body_); }
    const std::string& header_block() const { return header_block_; }
    // The address of the last response (after redirects); empty when none arrived.
    const std::string& final_address() const { return final_address_; }
    // The HTTP status of the last response (after redirects); 0 when none arrived.
    long response_code() const { return response_code_; }

    // Called by the loop that ran the transfer when it has left the network library. A transfer whose abort
    // was requested finishes as aborted whatever the network library reported.
    void finish(CURLcode code, bool aborted);

  private:
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept;
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) noexcept;
    void note_bytes_moved() noexcept;
    static int on_progress(void* self, curl_off_t download_total, curl_off_t download_now,
                           curl_off_t upload_total, curl_off_t upload_now) noexcept;

    EasyHandle easy_;
    HeaderList headers_;
    std::string post_body_;
    std::size_t body_cap_;

    std::string body_;
    std::string header_block_;
    std::string final_address_;
    long response_code_ = 0;
    bool body_cap_exceeded_ = false;
    bool out_of_memory_ = false;
    bool header_block_closed_ = false;  // the blank line came: what follows before a status line is a trailer
    std::atomic<bool> abort_requested_{false};
    // Phase times, written by the loop thread: microseconds after the start, -1 while not reached; the
    // steady-clock time (in its ticks) of the last byte moved after connecting, and the bytes moved so far.
    std::atomic<std::int64_t> resolved_after_us_{-1};
    std::atomic<std::int64_t> connected_after_us_{-1};
    std::atomic<std::int64_t> last_moved_ticks_{0};
    curl_off_t moved_ = 0;
    CURLcode code_ = CURLE_OK;
    bool aborted_ = false;
    // Raised last by finish(): every output above is written before it.
    common::CompletionFlag finished_;
};

}  // namespace quorvane::transport
