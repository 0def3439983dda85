// A request spec turned into exactly what goes on the wire, before any network handle exists: the
// address for the network library, the agent, the header lines, the body and the cookie rules of the
// profile. Pure, so the profiles' decisions can be tested without a server.
#pragma once

#include <string>
#include <vector>

#include "transport/request_spec.h"
#include "transport/request_target.h"

namespace quorvane::transport {

struct PreparedRequest {
    Profile profile = Profile::Page;
    RequestTarget target;
    // False when nothing is sent: an unusable address, or a method the profile does not send.
    bool sendable = false;
    bool post = false;
    std::string url;
    std::string agent;
    // The header lines in the order they are sent (no empty line among them).
    std::vector<std::string> header_lines;
    std::string body;
    std::string proxy_url;  // empty: a direct connection
    std::string user_name;
    std::string password;
    bool follow_redirects = true;
    // The network layer adds the stored cookies that match and stores every cookie it receives, on every
    // hop of a redirect. Off when the caller's own cookies are to be sent alone.
    bool cookie_engine = false;
    // API profile: the caller's cookies for the request's own Cookie header (empty when blank), and
    // whether the stored cookies that match are sent along.
    std::string api_cookies;
    bool api_sends_stored_cookies = false;
    // Received cookies are written into the store from the final header block by our own code.
    bool writes_received_cookies = false;
};

// Page profile: GET or POST (compared without regard to case); the proxy applies to http requests only
// (it is an "http=" proxy list, which names no proxy for https). An http request that brings its own
// cookies (not blank after trimming) neither sends nor stores cookies through the network layer, but
// still writes the cookies it receives into the store; every other page request leaves cookies to the
// network layer. A secure request always follows redirects.
PreparedRequest prepare_page_request(const HttpRequestSpec& spec);

// API profile: empty or GET, or POST (without regard to case); anything else is not sent. The caller's
// cookies go into a Cookie header of their own; stored cookies are sent unless the caller brings cookies
// without store_cookies; received cookies reach the store only with store_cookies.
PreparedRequest prepare_api_request(const HttpRequestSpec& spec);

}  // namespace quorvane::transport
