// read_web_file (fetch_web_file) and com_http_request: requests with fixed headers and the network library's
// own time-outs.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "common/gbk_text.h"
#include "transport/address_guard.h"
#include "transport/cookie_text.h"
#include "transport/flight.h"
#include "transport/header_text.h"
#include "transport/network_loop.h"
#include "transport/request_target.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using std::chrono::milliseconds;

constexpr long kWebFileConnectSeconds = 15;
constexpr long kWebFileTotalSeconds = 60;
constexpr std::int64_t kComDefaultTimeoutMs = 15000;
constexpr std::int64_t kComLongestTimeoutSeconds = 24 * 3600;
// The caller's own bound on top of the network library's time-outs, should those ever fail to fire.
constexpr milliseconds kSafetyMargin{1000};
// How often the synchronous request checks whether its current phase has run out of time.
constexpr milliseconds kPhaseCheck{20};

// The address as the network library receives it. False for an address that cannot be sent.
bool usable_address(std::string_view address, std::string& url) {
    if (common::is_blank(address) || has_control_bytes(address)) {
        return false;
    }
    url = encode_unsafe_bytes(address);
    return true;
}

}  // namespace

std::string Transport::read_web_file(std::string_view address, RequestGroup* group, RequestStatus* status) {
    WebFile file = fetch_web_file(address, group);
    report_status(status, file.status);
    return std::move(file.body);
}

std::shared_ptr<Transfer> Transport::make_web_file_transfer(std::string_view address) const {
    std::string url;
    if (!usable_address(address, url)) {
        return nullptr;
    }
    auto transfer = std::make_shared<Transfer>(kPictureBodyCap);
    if (CURL* easy = transfer->easy()) {
        apply_common_options(*transfer);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kWebFileConnectSeconds);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, kWebFileTotalSeconds);
        refuse_link_local_connections(easy);
    }
    return transfer;
}

WebFile Transport::fetch_web_file(std::string_view address, RequestGroup* group) {
    WebFile file;
    if (common::is_blank(address) || has_control_bytes(address)) {
        file.status = RequestStatus::NotSent;
        return file;
    }
    if (group && !group->wait_while_paused()) {
        file.status = RequestStatus::Cancelled;
        return file;
    }
    std::shared_ptr<Transfer> transfer = make_web_file_transfer(address);
    Flight flight(*callers_, transfer, group);
    bool timed_out = !flight.wait_for(std::chrono::seconds(kWebFileTotalSeconds) + kSafetyMargin);
    flight.stop();
    cookies_->note_possible_change();
    file.status = timed_out ? RequestStatus::TimedOut : flight.status();
    if (!flight.completed() || transfer->code() != CURLE_OK) {
        return file;
    }
    file.http_status = transfer->response_code();
    file.body = transfer->take_body();
    return file;
}

std::string Transport::com_http_request(std::string_view address, std::string& method, std::string& referer,
                                        const ComRequestOptions& options) {
    if (method.empty()) {
        method = "GET";
    }
    if (referer.empty()) {
        referer = std::string(address);
    }
    std::string url;
    if (!usable_address(address, url) || has_control_bytes(referer) || has_control_bytes(options.cookies)) {
        report_status(options.status, RequestStatus::NotSent);
        return {};
    }
    std::int64_t timeout_ms =
        options.timeout_seconds > 0
            ? std::min<std::int64_t>(options.timeout_seconds, kComLongestTimeoutSeconds) * 1000
            : kComDefaultTimeoutMs;

    auto transfer = std::make_shared<Transfer>(kApiBodyCap);
    CURL* easy = transfer->easy();
    if (easy) {
        apply_common_options(*transfer);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        if (!options.proxy.empty()) {
            curl_easy_setopt(easy, CURLOPT_PROXY, options.proxy.c_str());
        }
        // Resolving, connecting, and a send or receive that stands still each get one time-out; the
        // waiting loop below times the phases. The network library's own limits are only a backstop:
        // resolving and connecting together two time-outs, the whole exchange four.
        transfer->watch_phases();
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_ms) * 2);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms) * 4);

        std::vector<std::string> lines = {
            "Expect:",
            "Referer: " + referer,
            "Accept: " + std::string(kPlainAcceptTypes),
            "Accept-Language: zh-cn",
            "Content-Type: application/x-www-form-urlencoded",
        };
        if (!options.cookies.empty()) {
            lines.push_back("Cookie: " + options.cookies);
        }
        transfer->set_header_lines(lines);
        if (common::equals_nocase(method, "GET")) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (common::equals_nocase(method, "HEAD")) {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            transfer->set_post_body(options.body);
            if (!common::equals_nocase(method, "POST")) {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            }
        }
    }
    const milliseconds each(timeout_ms);
    const auto start = std::chrono::steady_clock::now();
    const auto last_resort = start + each * 4 + kSafetyMargin;
    Flight flight(*callers_, transfer, nullptr);
    bool timed_out = false;
    while (!flight.wait_for(kPhaseCheck)) {
        auto now = std::chrono::steady_clock::now();
        if (now >= last_resort || now >= transfer->phase_deadline(start, each)) {
            timed_out = true;
            break;
        }
    }
    flight.stop();
    report_status(options.status, timed_out ? RequestStatus::TimedOut : flight.status());
    // A phase that ran out of time keeps what arrived before it, as a failure inside the exchange does.
    bool ended = flight.completed() || (timed_out && transfer->finished());
    if (!ended || transfer->body_cap_exceeded()) {
        return {};
    }
    if (options.cookie_text) {
        append_plain_cookie_text(transfer->header_block(), *options.cookie_text);
    }
    return transfer->take_body();
}

}  // namespace quorvane::transport
