// What one HTTP exchange asks for and what it gives back, in the two request profiles of the system.
//
// The page profile fetches the marketplace's web pages during listing collection; the API profile
// fetches open-API responses during generation. They differ in their default headers, in which caller
// options they honour and in how they treat cookies (see header_text.h and cookie_text.h). All texts are
// GBK bytes.
#pragma once

#include <string>

namespace quorvane::transport {

enum class Profile { Page, Api };

// How a request ended. Every request gives one beside its visible result; the visible result (empty
// bytes, the time-out message, a partial body) stays what each call documents, so the status is the only
// way to tell a cancel from a failure.
enum class RequestStatus {
    Completed,  // a whole response arrived, whatever its HTTP status
    TimedOut,   // the request's time-out passed first
    Cancelled,  // its request group was cancelled before or while it ran, or the transport shut down
    NotSent,    // nothing was sent: an empty or unsendable address or request
    TooLarge,   // the body passed the request's cap
    Failed,     // anything else: no connection, a broken or truncated response, out of memory
};

// A short English name for log lines and test messages ("completed", "timed out", ...).
const char* status_name(RequestStatus status);

struct HttpRequestSpec {
    std::string address;         // full address; the page profile expects a scheme in front
    std::string method;          // page: "GET" or "POST"; API: any text, empty means GET
    std::string body;            // sent only with POST
    std::string extra_headers;   // caller's header lines, each ending in "\r\n"
    std::string cookies;         // caller's cookie text, sent in a Cookie header
    std::string proxy;           // host:port; empty means a direct connection
    std::string user_name;       // API profile: passed to the connection when not blank
    std::string password;        // API profile
    bool allow_redirect = true;  // page profile: follow redirects
    bool want_headers = false;   // API profile: return the raw response header block
    bool want_cookies = false;   // API profile: return the cookie text of the response
    bool store_cookies = false;  // API profile: write received cookies into the shared cookie store
};

// The answer of a plain file request (Transport::fetch_web_file).
struct WebFile {
    std::string body;  // the body of a completed response, whatever its status; empty otherwise
    RequestStatus status = RequestStatus::NotSent;
    long http_status = 0;  // the final response's HTTP status; 0 when no complete response arrived
};

struct HttpResult {
    std::string body;           // exactly as received
    std::string header_block;   // the final response's status and header lines, each ending in CR LF
    std::string cookie_text;    // the cookies the response set, in the profile's cookie text format
    std::string final_address;  // the address of the last response, after redirects
    RequestStatus status = RequestStatus::NotSent;
};

}  // namespace quorvane::transport
