// fetch_page and fetch_api: requests under a time-out.
#include <algorithm>
#include <chrono>
#include <optional>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "transport/flight.h"
#include "transport/network_loop.h"
#include "transport/prepared_request.h"
#include "transport/transport.h"
#include "ui/window_surface.h"

namespace quorvane::transport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long one wait lasts before window events are processed again.
constexpr milliseconds kEventRound{10};

// Waits for the flight while processing window events after every round, until it ends or `limit` has
// passed since `start`. True when the wait timed out, which counts even when the transfer has just ended.
bool wait_processing_events(const Flight& flight, ui::WindowSurface& surface, Clock::time_point start,
                            milliseconds limit) {
    while (true) {
        auto remaining = limit - std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        if (remaining > milliseconds::zero()) {
            flight.wait_for(std::min(remaining, kEventRound));
        }
        bool timed_out = Clock::now() - start >= limit;
        surface.process_events();
        if (timed_out) {
            return true;
        }
        if (flight.finished()) {
            return false;
        }
    }
}

std::string converted(std::string body, Conversion conversion) {
    switch (conversion) {
        case Conversion::Utf8ToGbk:
            return common::utf8_to_gbk(common::up_to_first_zero(body));
        case Conversion::Big5ToSimplifiedGbk:
            return common::big5_to_simplified_gbk(common::up_to_first_zero(body));
        case Conversion::None:
            break;
    }
    return body;
}

}  // namespace

std::string Transport::fetch_page(ui::WindowSurface& surface, std::string& address,
                                  const PageFetchOptions& options) {
    if (common::trim_blanks(address).empty()) {
        report_status(options.status, RequestStatus::NotSent);
        return {};
    }
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        address.insert(0, "http://");
    }
    HttpRequestSpec spec;
    spec.address = address;
    spec.method = options.method_code == 1 ? "POST" : "GET";
    spec.proxy = options.proxy;
    spec.extra_headers = options.extra_headers;
    spec.body = options.body;
    spec.cookies = options.cookies;
    spec.allow_redirect = options.allow_redirect;

    if (options.group && !options.group->wait_while_paused()) {
        report_status(options.status, RequestStatus::Cancelled);
        return {};
    }
    milliseconds limit{
        static_cast<std::int64_t>(options.timeout_seconds.value_or(settings_.page_timeout_seconds)) * 1000};
    if (limit <= milliseconds::zero()) {
        surface.process_events();
        report_status(options.status, RequestStatus::TimedOut);
        return page_timeout_message();
    }
    PreparedRequest request = prepare_page_request(spec);
    auto start = Clock::now();
    Flight flight(*loop_, request.sendable ? make_transfer(request, kPageBodyCap) : nullptr, options.group);
    if (wait_processing_events(flight, surface, start, limit)) {
        flight.stop();
        if (request.cookie_engine) {
            cookies_->note_possible_change();
        }
        report_status(options.status, RequestStatus::TimedOut);
        return page_timeout_message();
    }
    if (flight.started() && !flight.completed()) {
        report_status(options.status, flight.status());  // cancelled through the group
        return {};
    }
    HttpResult result = collect(request, spec, flight);  // not sendable: no transfer, status "not sent"
    report_status(options.status, result.status);
    if (options.header_block) {
        *options.header_block = result.header_block;
    }
    if (options.cookie_text) {
        *options.cookie_text = result.cookie_text;
    }
    if (options.final_address) {
        *options.final_address = result.final_address;
    }
    return converted(std::move(result.body), options.conversion);
}

std::string Transport::fetch_api(std::string_view address, const ApiFetchOptions& options) {
    HttpRequestSpec spec;
    spec.address = std::string(address);
    spec.method = options.method;
    spec.body = options.body;
    spec.cookies = options.cookies;
    spec.want_cookies = options.cookie_text != nullptr;
    spec.proxy = options.proxy;
    spec.extra_headers = options.extra_headers;
    spec.user_name = options.user_name;
    spec.password = options.password;
    spec.want_headers = options.header_block != nullptr;
    spec.store_cookies = options.store_cookies;

    if (options.group && !options.group->wait_while_paused()) {
        report_status(options.status, RequestStatus::Cancelled);
        return {};
    }
    int seconds = options.timeout_seconds.value_or(0);
    if (seconds <= 0) {
        seconds = settings_.api_timeout_seconds;
    }
    milliseconds limit{static_cast<std::int64_t>(seconds) * 1000};
    PreparedRequest request = prepare_api_request(spec);
    if (!request.sendable) {
        report_status(options.status, RequestStatus::NotSent);
        return {};
    }
    auto start = Clock::now();
    bool timed_out = false;
    std::optional<Flight> flight;
    if (options.pump_events && options.surface) {
        flight.emplace(*loop_, make_transfer(request, kApiBodyCap), options.group);
        timed_out = wait_processing_events(*flight, *options.surface, start, limit);
    } else {
        flight.emplace(*callers_, make_transfer(request, kApiBodyCap), options.group);
        timed_out = !flight->wait_for(limit);
    }
    flight->stop();
    if (timed_out || !flight->completed()) {
        report_status(options.status, timed_out ? RequestStatus::TimedOut : flight->status());
        return {};
    }
    HttpResult result = collect(request, spec, *flight);
    report_status(options.status, result.status);
    if (options.header_block) {
        *options.header_block = result.header_block;
    }
    if (options.cookie_text) {
        *options.cookie_text = result.cookie_text;
    }
    return std::move(result.body);
}

}  // namespace quorvane::transport
