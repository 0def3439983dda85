#include "transport/transfer.h"

#include <string_view>

namespace quorvane::transport {
namespace {

// A header block beyond this size is not a real server's answer; the transfer fails.
constexpr std::size_t kHeaderBlockCap = 1024 * 1024;

}  // namespace

Transfer::Transfer(std::size_t body_cap) : easy_(curl_easy_init()), body_cap_(body_cap) {
    if (!easy_) {
        return;
    }
    curl_easy_setopt(easy_.get(), CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy_.get(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_.get(), CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy_.get(), CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_.get(), CURLOPT_PRIVATE, this);
}

void Transfer::set_header_lines(const std::vector<std::string>& lines) {
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) {
            break;
        }
        list = longer;
    }
    headers_.reset(list);
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headers_.get());
}

void Transfer::set_post_body(std::string body) {
    post_body_ = std::move(body);
    curl_easy_setopt(easy_.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body_.size()));
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDS, post_body_.data());
}

bool Transfer::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool Transfer::wait_for(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return finished_signal_.wait_for(lock, limit, [this] { return finished_; });
}

void Transfer::finish(CURLcode code, bool aborted) {
    char* address = nullptr;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address) {
        final_address_ = address;
    }
    std::lock_guard lock(mutex_);
    code_ = code;
    aborted_ = aborted;
    finished_ = true;
    finished_signal_.notify_all();
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    std::size_t length = size * count;
    if (transfer->body_.size() + length > transfer->body_cap_) {
        transfer->body_cap_exceeded_ = true;
        return 0;
    }
    if (transfer->body_.empty()) {
        // One allocation for a body of announced size (within the cap) instead of repeated doubling.
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer->easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && static_cast<std::size_t>(announced) <= transfer->body_cap_) {
            transfer->body_.reserve(static_cast<std::size_t>(announced));
        }
    }
    transfer->body_.append(data, length);
    return length;
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    std::size_t length = size * count;
    std::string_view line(data, length);
    // Each response of a redirect chain starts with its status line; only the final one is kept.
    if (line.starts_with("HTTP/")) {
        transfer->header_block_.clear();
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (transfer->header_block_.size() + line.size() + 2 > kHeaderBlockCap) {
        return 0;
    }
    transfer->header_block_.append(line);
    transfer->header_block_ += "\r\n";
    return length;
}

}  // namespace quorvane::transport
