// One transfer handed to the network loop: its easy handle, what it sends and what comes back.
//
// Internal to the transport. The caller fills the handle, gives the transfer to NetworkLoop::start and
// waits; the loop thread runs the callbacks that fill the body and the header block and finishes the
// transfer. The outputs may be read only once finished() is true.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::transport {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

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

    // Waiting, from any thread other than the loop's.
    bool finished() const;
    // True when the transfer finished within the wait.
    bool wait_for(std::chrono::milliseconds limit) const;

    // Outputs, once finished.
    CURLcode code() const { return code_; }
    bool aborted() const { return aborted_; }
    bool body_cap_exceeded() const { return body_cap_exceeded_; }
    const std::string& body() const { return body_; }
    const std::string& header_block() const { return header_block_; }
    // The address of the last response (after redirects); empty when none arrived.
    const std::string& final_address() const { return final_address_; }

    // Called by the loop thread when the transfer has left the network library.
    void finish(CURLcode code, bool aborted);

  private:
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);

    EasyHandle easy_;
    HeaderList headers_;
    std::string post_body_;
    std::size_t body_cap_;

    std::string body_;
    std::string header_block_;
    std::string final_address_;
    bool body_cap_exceeded_ = false;
    CURLcode code_ = CURLE_OK;
    bool aborted_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable finished_signal_;
    bool finished_ = false;
};

}  // namespace quorvane::transport
