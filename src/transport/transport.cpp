/*
 * Builds, configures and reads back the libcurl transfers behind Transport's requests. The
 * constructor sets up libcurl once per process, then the network loop, the cookie store built on
 * it, and the caller and batch loop pools. make_transfer turns a PreparedRequest into a Transfer,
 * applying first the options shared by every request and then the request's own URL, proxy,
 * credentials, headers and method. A loop runs the transfer inside a Flight, and collect turns the
 * finished Flight into an HttpResult and writes any received cookies back to the store.
 */
#include "transport/transport.h"

#include <curl/curl.h>

#include <mutex>

#include "common/gbk_literal.h"
#include "transport/address_guard.h"
#include "transport/batch_loop.h"
#include "transport/caller_loop.h"
#include "transport/cookie_text.h"
#include "transport/flight.h"
#include "transport/network_loop.h"
#include "transport/prepared_request.h"
#include "transport/transfer.h"

namespace quorvane::transport {

using namespace common::literals;

const std::string& page_timeout_message() {
    return "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。"_gbk;
}

Transport::Transport(TransportSettings settings) : settings_(std::move(settings)) {
    static std::once_flag curl_ready;
    // call_once runs libcurl's global set-up a single time per process, however many Transports
    // are built and from whichever threads.
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    loop_ = std::make_unique<NetworkLoop>();
    // The cookie store is built on the network loop, so the loop has to exist first.
    cookies_ = std::make_unique<CookieStore>(*loop_, settings_.cookie_file);
    callers_ = std::make_unique<CallerLoopPool>();
    batches_ = std::make_unique<BatchLoopPool>();
}

Transport::~Transport() {
    // The pools go before the cookie store, and the store, which refers to the loop, goes before
    // the loop itself.
    batches_.reset();
    callers_.reset();
    cookies_.reset();
    loop_.reset();
}

void Transport::apply_common_options(Transfer& transfer) const {
    CURL* easy = transfer.easy();
    // NOSIGNAL keeps libcurl's time-outs from using signals, as a program running transfers on
    // several threads needs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An abort during name resolution must not wait for the resolver thread.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // A redirect to any scheme other than http or https fails the transfer, and so does an
    // eleventh redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The store's share handle makes cookies set by one transfer visible to the others.
    curl_easy_setopt(easy, CURLOPT_SHARE, cookies_->share_handle());
    // An empty proxy keeps the environment's proxy variables out; the profiles set their own.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (!settings_.reuse_connections) {
        // FORBID_REUSE closes each connection after use and FRESH_CONNECT skips the pool, so every
        // request connects anew.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
}

std::shared_ptr<Transfer> Transport::make_transfer(const PreparedRequest& request, std::size_t body_cap) {
    auto transfer = std::make_shared<Transfer>(body_cap);
    CURL* easy = transfer->easy();
    if (!easy) {
        // A transfer without a handle is returned unconfigured, with easy() null.
        return transfer;
    }
    apply_common_options(*transfer);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    if (!request.agent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.agent.c_str());
    }
    // The request's proxy replaces the empty one set in the common options; an empty proxy_url
    // still means a direct connection.
    curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy_url.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    if (request.cookie_engine) {
        // An empty cookie file name turns on the cookie engine without reading any file.
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    if (!request.user_name.empty() || !request.password.empty()) {
        // Credentials answer a server's challenge; they are not sent before one.
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user_name.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    std::vector<std::string> lines = request.header_lines;
    if (request.profile == Profile::Api) {
        refuse_link_local_connections(easy);
        std::string cookie = request.api_cookies;
        if (request.api_sends_stored_cookies) {
            std::string stored = cookies_->cookie_header_for(
                request.target.host, path_without_query(request.target.object_path), false);
            if (!stored.empty()) {
                // Example: api_cookies "a=1" and stored "b=2" give the first header line "Cookie:
                // a=1; b=2"; with no api_cookies it is "Cookie: b=2".
                cookie += cookie.empty() ? stored : "; " + stored;
            }
        }
        if (!cookie.empty()) {
            lines.insert(lines.begin(), "Cookie: " + cookie);
        }
    }
    transfer->set_header_lines(lines);
    if (request.post) {
        transfer->set_post_body(request.body);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    return transfer;
}

HttpResult Transport::collect(const PreparedRequest& request, const HttpRequestSpec& spec, Flight& flight) {
    HttpResult result;
    result.status = flight.status();
    if (request.cookie_engine) {
        // The store is told of a possible change before any early return, since the cookie engine
        // may have stored cookies even for a request that did not complete.
        cookies_->note_possible_change();
    }
    if (!flight.started()) {
        return result;
    }
    Transfer& transfer = flight.transfer();
    // An unfinished or aborted transfer yields only the status; the body and headers stay empty.
    if (!transfer.finished() || transfer.aborted()) {
        return result;
    }
    result.final_address = transfer.final_address();
    if (!transfer.body_cap_exceeded()) {
        // A body past its cap is left out, so result.body stays empty.
        result.body = transfer.take_body();
    }
    const std::string& block = transfer.header_block();
    std::vector<ReceivedCookie> received;
    if (request.profile == Profile::Page) {
        result.header_block = block;
        // The page profile always returns the header block and cookie text, and page_cookie_text
        // also fills `received`.
        result.cookie_text = page_cookie_text(block, received);
    } else {
        if (spec.want_headers) {
            result.header_block = block;
        }
        if (spec.want_cookies) {
            append_plain_cookie_text(block, result.cookie_text);
        }
        if (request.writes_received_cookies) {
            received = api_received_cookies(block);
        }
    }
    // Received cookies are written back as name=data pairs for the target host only when the
    // request asks for it.
    if (request.writes_received_cookies && !received.empty()) {
        std::vector<std::string> values;
        values.reserve(received.size());
        for (const ReceivedCookie& cookie : received) {
            values.push_back(cookie.name + "=" + cookie.data);
        }
        cookies_->set_cookies(request.target.host, values);
    }
    return result;
}

}  // namespace quorvane::transport
