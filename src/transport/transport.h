// Transport: the system's HTTP requests.
//
// One Transport exists per process (the program makes it at start-up and hands it to the subsystems).
// It owns the network thread, the loops that waiting callers drive themselves (each with its own idle
// connections) and the cookie store. It knows no window: a caller that must stay responsive while it
// waits passes a wait hook. Page fetches and requests with a wait hook run on the network thread; a
// caller that only waits otherwise drives its own transfer on its own thread. Its requests:
//  - fetch_page: a page-profile request under a time-out, running the caller's wait hook while it waits;
//  - fetch_api: an API-profile request under a time-out (plain wait, or running a wait hook);
//  - read_web_file: a plain GET for pictures, with fixed time-outs (fetch_web_files: several at once);
//  - com_http_request: the synchronous request of the start-up configuration fetch.
// Every call may come from any thread. A request that is abandoned (time-out, cancel) is removed from the
// network layer before the call returns; nothing keeps running behind the caller's back.
//
// Status: every request also tells how it ended (`RequestStatus`: completed, timed out, cancelled, not
// sent, too large, failed), in `HttpResult::status` (fetch_page, fetch_api) or through a `status` pointer
// (read_web_file: its last parameter; com_http_request: its options). The visible result each call
// documents stays as it is; only the status tells a cancelled request (its group cancelled, before the start
// or in flight) from a failed one. A request held at a paused group's gate that is then cancelled is
// cancelled, not sent.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/cookie_store.h"
#include "transport/request_group.h"
#include "transport/request_spec.h"

namespace quorvane::transport {

class NetworkLoop;
class CallerLoopPool;
class BatchLoopPool;
class Flight;
class Transfer;
struct PreparedRequest;

inline constexpr std::size_t kPageBodyCap = 64u << 20;
inline constexpr std::size_t kApiBodyCap = 64u << 20;
inline constexpr std::size_t kPictureBodyCap = 32u << 20;

struct TransportSettings {
    std::string cookie_file{};      // GBK path of the cookie file in the run directory; empty: memory only
    int page_timeout_seconds = 60;  // fetch_page without a time-out of its own
    int api_timeout_seconds = 90;   // fetch_api without a time-out of its own, or with 0
    bool reuse_connections = true;  // off only to measure what keep-alive saves
};

// Runs while a caller waits for its request, about every 10 ms (the desktop program processes window
// events in it, so the window stays responsive). Empty: the caller only waits.
using WaitHook = std::function<void()>;

enum class RequestMethod { Get, Post };

struct PageFetchOptions {
    RequestMethod method = RequestMethod::Get;
    std::string proxy;
    std::string extra_headers;
    std::string body;  // sent with Post only
    std::string cookies;
    std::optional<int> timeout_seconds;  // none: the transport's page time-out; 0 times out at once
    bool allow_redirect = true;
    RequestGroup* group = nullptr;
    WaitHook wait_hook;
};

struct ApiFetchOptions {
    std::string method;  // empty = GET
    std::string body;
    std::string cookies;
    bool want_cookies = false;  // fill HttpResult::cookie_text (the API profile's cookie text)
    std::string proxy;
    std::optional<int> timeout_seconds;  // none, 0 or negative: the transport's API time-out
    std::string extra_headers;
    std::string user_name;
    std::string password;
    bool want_headers = false;  // fill HttpResult::header_block
    bool store_cookies = false;
    RequestGroup* group = nullptr;
    WaitHook wait_hook;
};

struct ComRequestOptions {
    std::string body;
    std::string cookies;
    std::string* cookie_text = nullptr;  // when given, the response's cookies are appended to it
    std::string proxy;                   // empty: a direct connection
    int timeout_seconds = 0;             // 0: 15 s for each of resolve, connect, send and receive
    RequestStatus* status = nullptr;     // when given, receives how the request ended
};

class Transport {
  public:
    explicit Transport(TransportSettings settings = {});
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    CookieStore& cookies() { return *cookies_; }

    // The page profile under a time-out. An address that is empty after trimming blanks gives an empty
    // body (NotSent); one without "http://" or "https://" in front is sent with "http://"
    // (page_request_address). The transfer runs on the network thread; the caller waits, running the wait
    // hook about every 10 ms when there is one. On time-out the request is abandoned and the body is the
    // GBK bytes of the time-out message; a time-out of 0 gives that message at once without sending
    // anything (the hook runs once). Completed: body, header block, page-profile cookie text and the
    // address of the last response after redirects (libcurl's effective address, with the bytes it sends
    // as %XX); otherwise these stay empty.
    HttpResult fetch_page(std::string_view address, const PageFetchOptions& options = {});

    // The API profile under a time-out. An empty body when the time-out passes, the group is cancelled or
    // the request cannot be sent; otherwise the body, and the header block and cookie text when asked.
    // Without a wait hook the caller drives its own transfer (a leased caller loop); with one the transfer
    // runs on the network thread and the hook runs about every 10 ms.
    HttpResult fetch_api(std::string_view address, const ApiFetchOptions& options = {});

    // A plain GET (no headers of the caller, cookies from the store, redirects followed), connect
    // time-out 15 s, total 60 s. The body of any completed response whatever its status; empty bytes when
    // no complete response arrived or the body passed 32 MB.
    std::string read_web_file(std::string_view address, RequestGroup* group = nullptr,
                              RequestStatus* status = nullptr);
    // read_web_file with the HTTP status of the final response, so a caller can tell an error page from
    // the file it asked for.
    WebFile fetch_web_file(std::string_view address, RequestGroup* group = nullptr);
    // fetch_web_file for each address, up to `parallel` (at least 1) at a time on the calling thread, the
    // answers in the order of `addresses`. Each request passes the group's gate as it starts: while the
    // group is paused no new one starts (those in flight run on), and a cancel aborts those in flight and
    // gives every address not done yet `Cancelled`. Each request has fetch_web_file's time-outs.
    std::vector<WebFile> fetch_web_files(const std::vector<std::string>& addresses, RequestGroup* group,
                                         std::size_t parallel);

    // The synchronous request: empty `method` becomes "GET" and empty `referer` the address, both written
    // back. Sends Referer, Accept, Accept-Language, Content-Type (form encoding, for every method) and,
    // for non-empty cookies, Cookie. Each of the four time-outs is timeout_seconds × 1000 ms (15000 ms for
    // 0): resolving gets one, connecting one, and once connected the exchange may stand still (nothing
    // sent or received) for one at a time; the whole exchange never takes more than four. Returns the
    // body (what arrived, on failure); a time-out reports TimedOut.
    std::string com_http_request(std::string_view address, std::string& method, std::string& referer,
                                 const ComRequestOptions& options = {});

  private:
    std::shared_ptr<Transfer> make_transfer(const PreparedRequest& request, std::size_t body_cap);
    HttpResult collect(const PreparedRequest& request, const HttpRequestSpec& spec, Flight& flight);
    void apply_common_options(Transfer& transfer) const;
    // The plain file request for a picture address (fetch_web_file's options); null when the address
    // cannot be sent.
    std::shared_ptr<Transfer> make_web_file_transfer(std::string_view address) const;

    TransportSettings settings_;
    std::unique_ptr<NetworkLoop> loop_;
    // Loops for callers that only wait: they drive their own transfers (see caller_loop.h).
    std::unique_ptr<CallerLoopPool> callers_;
    // Loops for callers that run several plain file requests at once (fetch_web_files).
    std::unique_ptr<BatchLoopPool> batches_;
    std::unique_ptr<CookieStore> cookies_;
};

// The address fetch_page sends for a typed one: "http://" put in front unless it begins with "http://" or
// "https://".
std::string page_request_address(std::string_view address);

// The GBK bytes fetch_page returns in place of a page when its time-out passes.
const std::string& page_timeout_message();

}  // namespace quorvane::transport
