// fetch_page and fetch_api: requests under a time-out.
#include <algorithm>
#include <chrono>
#include <optional>

#include "common/gbk_text.h"
#include "transport/flight.h"
#include "transport/network_loop.h"
#include "transport/prepared_request.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long one wait lasts before the wait hook runs again.
constexpr milliseconds kHookRound{10};

// Waits for the flight, running the hook after every round of 10 ms (or, without a hook, in one wait),
// until it ends or `limit` has passed since `start`. True when the wait timed out, which counts even when
// the transfer has just ended.
bool wait_running_hook(const Flight& flight, const WaitHook& hook, Clock::time_point start,
                       milliseconds limit) {
    // Each round waits, runs the hook, then checks the time limit before checking whether the
    // flight has finished.
    while (true) {
        // Once the limit has passed, remaining is zero or negative, so the round skips the wait
        // and ends as timed out.
        auto remaining = limit - std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        if (remaining > milliseconds::zero()) {
            // With a hook, a 25 ms limit gives waits of 10, 10 and 5 ms, with the hook running
            // after each one.
            flight.wait_for(hook ? std::min(remaining, kHookRound) : remaining);
        }
        // The time is read before the hook runs, so a slow hook cannot turn a finished round into
        // a time-out, and the hook still runs in the last round.
        bool timed_out = Clock::now() - start >= limit;
        if (hook) {
            hook();
        }
        if (timed_out) {
            return true;
        }
        if (flight.finished()) {
            return false;
        }
    }
}

}  // namespace

std::string page_request_address(std::string_view address) {
    if (address.starts_with("http://") || address.starts_with("https://")) {
        return std::string(address);
    }
    return "http://" + std::string(address);
}

HttpResult Transport::fetch_page(std::string_view address, const PageFetchOptions& options) {
    HttpResult failed;
    // A blank address is rejected before the group is consulted or any request is prepared.
    if (common::trim_blanks(address).empty()) {
        failed.status = RequestStatus::NotSent;
        return failed;
    }
    HttpRequestSpec spec;
    spec.address = page_request_address(address);
    spec.method = options.method == RequestMethod::Post ? "POST" : "GET";
    spec.proxy = options.proxy;
    spec.extra_headers = options.extra_headers;
    spec.body = options.body;
    spec.cookies = options.cookies;
    spec.allow_redirect = options.allow_redirect;

    // A false answer from the group ends the fetch as Cancelled before anything is prepared.
    if (options.group && !options.group->wait_while_paused()) {
        failed.status = RequestStatus::Cancelled;
        return failed;
    }
    // An explicit 0 is kept here, unlike in fetch_api, so timeout_seconds = 0 runs the hook once
    // and returns the time-out result without preparing a request.
    milliseconds limit{
        static_cast<std::int64_t>(options.timeout_seconds.value_or(settings_.page_timeout_seconds)) * 1000};
    HttpResult timed_out;
    timed_out.status = RequestStatus::TimedOut;
    timed_out.body = page_timeout_message();
    if (limit <= milliseconds::zero()) {
        if (options.wait_hook) {
            options.wait_hook();
        }
        return timed_out;
    }
    PreparedRequest request = prepare_page_request(spec);
    auto start = Clock::now();
    // An unsendable request gets a flight with no transfer; the flight counts as finished, so the
    // wait runs the hook once and returns false.
    Flight flight(*loop_, request.sendable ? make_transfer(request, kPageBodyCap) : nullptr, options.group);
    if (wait_running_hook(flight, options.wait_hook, start, limit)) {
        flight.stop();
        // The transfer was cut at an unknown point, so the store is told its cookies may have
        // changed.
        if (request.cookie_engine) {
            cookies_->note_possible_change();
        }
        return timed_out;
    }
    if (flight.started() && !flight.completed()) {
        failed.status = flight.status();  // cancelled through the group
        return failed;
    }
    return collect(request, spec, flight);  // not sendable: no transfer, status "not sent"
}

HttpResult Transport::fetch_api(std::string_view address, const ApiFetchOptions& options) {
    HttpRequestSpec spec;
    spec.address = std::string(address);
    spec.method = options.method;
    spec.body = options.body;
    spec.cookies = options.cookies;
    spec.want_cookies = options.want_cookies;
    spec.proxy = options.proxy;
    spec.extra_headers = options.extra_headers;
    spec.user_name = options.user_name;
    spec.password = options.password;
    spec.want_headers = options.want_headers;
    spec.store_cookies = options.store_cookies;

    HttpResult failed;
    if (options.group && !options.group->wait_while_paused()) {
        failed.status = RequestStatus::Cancelled;
        return failed;
    }
    // A missing, zero or negative option falls back to the settings, so -5 and 0 both use
    // api_timeout_seconds.
    int seconds = options.timeout_seconds.value_or(0);
    if (seconds <= 0) {
        seconds = settings_.api_timeout_seconds;
    }
    milliseconds limit{static_cast<std::int64_t>(seconds) * 1000};
    PreparedRequest request = prepare_api_request(spec);
    // Unlike fetch_page, no flight is made and no wait hook runs for an unsendable API request.
    if (!request.sendable) {
        failed.status = RequestStatus::NotSent;
        return failed;
    }
    auto start = Clock::now();
    bool timed_out = false;
    std::optional<Flight> flight;
    // With a hook the transfer runs on the network thread so the hook can run between rounds;
    // without one, a leased caller loop is driven by this single wait.
    if (options.wait_hook) {
        flight.emplace(*loop_, make_transfer(request, kApiBodyCap), options.group);
        timed_out = wait_running_hook(*flight, options.wait_hook, start, limit);
    } else {
        flight.emplace(*callers_, make_transfer(request, kApiBodyCap), options.group);
        timed_out = !flight->wait_for(limit);
    }
    // Called on every path; it does nothing when the transfer has already finished.
    flight->stop();
    if (timed_out || !flight->completed()) {
        // A time-out is reported even when the flight has its own status.
        failed.status = timed_out ? RequestStatus::TimedOut : flight->status();
        return failed;
    }
    return collect(request, spec, *flight);
}

}  // namespace quorvane::transport
