/*
 * Builds the wire form of a request for either profile, with no network handle involved. Both
 * functions follow the same path: read the target with the profile's address rules, mark the
 * method as sendable or not and stop early if not, then fill in the URL, agent, header lines,
 * body, proxy and cookie settings. The header lines always start with the library-suppressing
 * entries, followed by the profile's header text split into lines. Page and API requests differ
 * mainly in which caller options they honour and how cookies travel.
 */
#include "transport/prepared_request.h"

#include "common/gbk_text.h"
#include "transport/header_text.h"

namespace quorvane::transport {
namespace {

using common::equals_nocase;

// Entries that keep the network library from adding lines of its own: a header named with nothing after
// its colon is never sent, but its presence stops the library's default for that name.
void suppress_library_defaults(std::vector<std::string>& lines, bool post) {
    // These go in before any profile line, so that a named header from the profile text follows
    // its empty placeholder.
    lines.emplace_back("Accept:");
    lines.emplace_back("Expect:");
    // The body headers are held back only when a body is sent. A GET leaves them to the library.
    if (post) {
        lines.emplace_back("Content-Type:");
        lines.emplace_back("Content-Length:");
    }
}

void append_lines(std::vector<std::string>& lines, std::string_view text) {
    for (std::string& line : header_lines(text)) {
        lines.push_back(std::move(line));
    }
}

}  // namespace

PreparedRequest prepare_page_request(const HttpRequestSpec& spec) {
    PreparedRequest request;
    request.profile = Profile::Page;
    request.target = page_target(spec.address);
    request.post = equals_nocase(spec.method, "POST");
    request.sendable = request.target.valid && (request.post || equals_nocase(spec.method, "GET"));
    // A request that is not sendable keeps an empty url, agent and header list.
    if (!request.sendable) {
        return request;
    }
    request.url = target_url(request.target);
    request.agent = page_agent(spec.extra_headers);
    suppress_library_defaults(request.header_lines, request.post);
    append_lines(request.header_lines, page_header_text(spec, request.post));
    if (request.post) {
        request.body = spec.body;
    }
    bool own_cookies = !common::is_blank(spec.cookies);
    // The secure branch ignores the proxy and spec.allow_redirect, and leaves the caller's cookies
    // to the header text alone.
    if (request.target.secure) {
        request.cookie_engine = true;
        request.follow_redirects = true;
    } else {
        if (!spec.proxy.empty()) {
            request.proxy_url = "http://" + spec.proxy;
        }
        // Example: an http request with cookies "a=1" gets cookie_engine false and
        // writes_received_cookies true. With blank cookies, the engine handles them both ways.
        request.cookie_engine = !own_cookies;
        request.follow_redirects = spec.allow_redirect;
        request.writes_received_cookies = own_cookies;
    }
    return request;
}

PreparedRequest prepare_api_request(const HttpRequestSpec& spec) {
    PreparedRequest request;
    request.profile = Profile::Api;
    request.target = api_target(spec.address);
    request.post = equals_nocase(spec.method, "POST");
    // Only the API profile counts an empty method as GET. The page profile needs the word itself.
    bool get = spec.method.empty() || equals_nocase(spec.method, "GET");
    request.sendable = request.target.valid && (request.post || get);
    if (!request.sendable) {
        return request;
    }
    request.url = target_url(request.target);
    request.agent = std::string(kApiAgent);
    suppress_library_defaults(request.header_lines, request.post);
    append_lines(request.header_lines, api_header_text(spec, request.post));
    if (request.post) {
        request.body = spec.body;
    }
    std::string proxy = common::remove_all(spec.proxy, " ");
    if (!proxy.empty()) {
        request.proxy_url = "http://" + proxy;
    }
    // Blanks are stripped only for the emptiness test; the stored name keeps its blanks.
    if (!common::remove_all(spec.user_name, " ").empty()) {
        request.user_name = spec.user_name;
    }
    if (!common::remove_all(spec.password, " ").empty()) {
        request.password = spec.password;
    }
    bool own_cookies = !common::is_blank(spec.cookies);
    if (own_cookies) {
        request.api_cookies = spec.cookies;
    }
    // The three cases are: no cookies sends stored ones; cookies with store_cookies sends both;
    // cookies without store_cookies sends only the caller's.
    request.api_sends_stored_cookies = !own_cookies || spec.store_cookies;
    request.writes_received_cookies = spec.store_cookies;
    return request;
}

}  // namespace quorvane::transport
