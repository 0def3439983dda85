/*
 * Runs one libcurl easy transfer whose callbacks fill its outputs. The constructor points the
 * write, header and private slots at the object, so on_body and on_header append to body_ and
 * header_block_. watch_phases adds on_progress, which together with note_bytes_moved records the
 * phase times that phase_deadline reads from another thread. Each callback checks abort_requested_
 * first and stops the transfer by returning a failing value. The loop calls finish last, which
 * copies the address, status and code out of the handle.
 */
#include "transport/transfer.h"

#include <algorithm>
#include <string_view>

namespace quorvane::transport {
namespace {

// A header block beyond this size is not a real server's answer; the transfer fails.
constexpr std::size_t kHeaderBlockCap = 1024 * 1024;
// The most reserved ahead for a body of announced size; beyond it the body grows as bytes arrive.
constexpr std::size_t kFirstBodyChunk = 256 * 1024;

}  // namespace

Transfer::Transfer(std::size_t body_cap) : easy_(curl_easy_init()), body_cap_(body_cap) {
    // When curl_easy_init fails, easy_ stays null and nothing is installed; make_transfer checks
    // easy() before it sets any option.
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
        // A failed append returns null and leaves the list built so far intact, so the loop stops
        // and the request goes out with the lines appended before it.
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
    // libcurl does not copy POSTFIELDS, so the bytes must live in post_body_. The explicit size
    // sends a body that contains zero bytes whole instead of stopping at the first one.
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body_.size()));
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDS, post_body_.data());
}

void Transfer::watch_phases() {
    curl_easy_setopt(easy_.get(), CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(easy_.get(), CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy_.get(), CURLOPT_NOPROGRESS, 0L);
}

std::chrono::steady_clock::time_point Transfer::phase_deadline(std::chrono::steady_clock::time_point start,
                                                               std::chrono::milliseconds each) const {
    using std::chrono::microseconds;
    // Example with each = 15 s: connected after 200000 us with the last movement at start + 3 s
    // gives start + 18 s. Not connected but resolved after 50000 us gives start + 15.05 s. Neither
    // gives start + 15 s.
    std::int64_t connected = connected_after_us_.load();
    if (connected >= 0) {
        auto since = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(last_moved_ticks_.load()));
        // Once connected, each movement of bytes pushes the deadline on by `each`. The max counts
        // the first stand-still from the connect time when that is later.
        return std::max(since, start + microseconds(connected)) + each;
    }
    std::int64_t resolved = resolved_after_us_.load();
    return start + (resolved >= 0 ? microseconds(resolved) + each : each);
}

void Transfer::note_bytes_moved() noexcept {
    // The tick is stored before the connected mark, so with these sequentially consistent atomics
    // a reader that sees the mark also sees a movement time.
    last_moved_ticks_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    if (connected_after_us_.load() < 0) {
        // A body or header byte proves a connection even when the progress callback never reported
        // one. A value of 0 makes the stand-still count from the movement time alone.
        connected_after_us_.store(0);
    }
}

int Transfer::on_progress(void* self, curl_off_t, curl_off_t download_now, curl_off_t,
                          curl_off_t upload_now) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
    if (transfer->abort_requested_.load(std::memory_order_relaxed)) {
        return 1;
    }
    CURL* easy = transfer->easy_.get();
    if (transfer->resolved_after_us_.load() < 0) {
        curl_off_t resolved = 0;
        // A zero lookup time means the name is not resolved yet, so the time is stored only once
        // it is positive.
        if (curl_easy_getinfo(easy, CURLINFO_NAMELOOKUP_TIME_T, &resolved) == CURLE_OK && resolved > 0) {
            transfer->resolved_after_us_.store(resolved);
        }
    }
    curl_off_t moved = download_now + upload_now;
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (transfer->connected_after_us_.load() < 0) {
        curl_off_t connected = 0;
        // Bytes that moved count as connected even while the connect time still reads 0; the max
        // then records 0. Later, any change of the two-way total kept in moved_ counts as
        // movement.
        if (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK &&
            (connected > 0 || moved > 0)) {
            transfer->last_moved_ticks_.store(now);
            transfer->connected_after_us_.store(std::max<curl_off_t>(connected, 0));
        }
    } else if (moved != transfer->moved_) {
        transfer->last_moved_ticks_.store(now);
    }
    transfer->moved_ = moved;
    return 0;
}

void Transfer::finish(CURLcode code, bool aborted) {
    char* address = nullptr;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address) {
        final_address_ = address;
    }
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &response_code_);
    code_ = code;
    aborted_ = aborted || abort_requested_.load(std::memory_order_relaxed);
    // The loop still holds the transfer, so it outlives the wake-up.
    finished_.set();
}

// Returning a count other than the one given fails the transfer.
std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
    std::size_t length = size * count;
    // This is checked before note_bytes_moved, so an aborted transfer's last chunk neither counts
    // as movement nor lands in the body.
    if (transfer->abort_requested_.load(std::memory_order_relaxed)) {
        return 0;
    }
    transfer->note_bytes_moved();
    // Example with the 64 MiB page cap: a body 10 bytes short of the cap fails on a 16-byte chunk,
    // and the flag tells this failure apart from others.
    if (transfer->body_.size() + length > transfer->body_cap_) {
        transfer->body_cap_exceeded_ = true;
        return 0;
    }
    try {
        if (transfer->body_.empty()) {
            // A modest first allocation for a body of announced size; the announcement is the server's
            // word, not bytes that arrived.
            curl_off_t announced = -1;
            curl_easy_getinfo(transfer->easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (announced > 0) {
                // An announcement of 10 MB reserves 256 KiB and later growth follows the arrivals;
                // an announcement of 1000 reserves 1000.
                transfer->body_.reserve(std::min(static_cast<std::size_t>(announced), kFirstBodyChunk));
            }
        }
        transfer->body_.append(data, length);
    } catch (...) {
        transfer->out_of_memory_ = true;
        std::string().swap(transfer->body_);
        return 0;
    }
    return length;
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
    std::size_t length = size * count;
    if (transfer->abort_requested_.load(std::memory_order_relaxed)) {
        return 0;
    }
    transfer->note_bytes_moved();
    std::string_view line(data, length);
    // Each response of a redirect chain starts with its status line; only the final one is kept. Lines
    // after the blank line that ends a block and before the next status line are a chunked body's
    // trailers: they are not the response's header lines.
    if (line.starts_with("HTTP/")) {
        transfer->header_block_.clear();
        transfer->header_block_closed_ = false;
    } else if (transfer->header_block_closed_) {
        return length;
    }
    // Line endings are stripped and replaced by one CRLF, so the lines of the block end alike
    // whatever the server sent.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    // The 2 counts the CRLF appended below. Passing the cap fails the transfer without setting
    // out_of_memory_.
    if (transfer->header_block_.size() + line.size() + 2 > kHeaderBlockCap) {
        return 0;
    }
    try {
        transfer->header_block_.append(line);
        transfer->header_block_ += "\r\n";
    } catch (...) {
        transfer->out_of_memory_ = true;
        return 0;
    }
    if (line.empty()) {
        transfer->header_block_closed_ = true;
    }
    return length;
}

}  // namespace quorvane::transport
