// How each request ended: every call reports a status beside its visible result, so a cancelled request
// is never taken for a failed one, and a page fetch tells the address it ended at after redirects.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "raw_server.h"
#include "transport/transport.h"
#include "ui/headless_surface.h"

namespace quorvane::transport {
namespace {

using std::chrono::milliseconds;
using testing::RawReply;
using testing::RawRequest;
using testing::RawServer;
using testing::reply_ok;

RawReply by_path(const RawRequest& request) {
    std::string_view head = request.head;
    if (head.starts_with("GET /missing ")) {
        return reply_ok("missing", {}, "404 Not Found");
    }
    if (head.starts_with("GET /moved ")) {
        return reply_ok("", "Location: /missing\r\n", "301 Moved Permanently");
    }
    if (head.starts_with("GET /broken ")) {
        RawReply reply;
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'b');
        reply.close = true;
        return reply;
    }
    if (head.starts_with("GET /silent ")) {
        RawReply reply;
        reply.silent = true;
        return reply;
    }
    if (head.starts_with("GET /endless ")) {
        RawReply reply;
        reply.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        reply.endless = true;
        return reply;
    }
    return reply_ok("fine");
}

class Statuses : public ::testing::Test {
  protected:
    RawServer server{by_path};
    Transport transport{{.page_timeout_seconds = 1, .api_timeout_seconds = 1}};
    ui::HeadlessSurface surface;

    std::string closed_address() {
        int port = 0;
        {
            RawServer gone{by_path};
            port = gone.port();
        }
        return "http://127.0.0.1:" + std::to_string(port) + "/x";
    }
};

struct Outcome {
    std::string body;
    RequestStatus status = RequestStatus::Completed;
};

TEST_F(Statuses, EveryCallReportsHowItEndedAndKeepsItsVisibleResult) {
    struct Case {
        std::string path;  // appended to the server's address unless it is a whole address
        RequestStatus status;
        std::string page_body, api_body, file_body, com_body;
    };
    const std::string partial(100, 'b');
    const std::string closed = closed_address();
    const Case cases[] = {
        {"/ok", RequestStatus::Completed, "fine", "fine", "fine", "fine"},
        {"/missing", RequestStatus::Completed, "missing", "missing", "missing", "missing"},
        {"/broken", RequestStatus::Failed, partial, partial, "", partial},
        {closed, RequestStatus::Failed, "", "", "", ""},
        {"http://127.0.0.1:1/\x01", RequestStatus::NotSent, "", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string address = c.path.starts_with("http") ? c.path : server.base() + c.path;
        Outcome page, api, file, com;
        PageFetchOptions page_options;
        page_options.status = &page.status;
        std::string page_address = address;
        page.body = transport.fetch_page(surface, page_address, page_options);
        ApiFetchOptions api_options;
        api_options.status = &api.status;
        api.body = transport.fetch_api(address, api_options);
        file.body = transport.read_web_file(address, nullptr, &file.status);
        std::string method;
        std::string referer;
        ComRequestOptions com_options;
        com_options.timeout_seconds = 1;
        com_options.status = &com.status;
        com.body = transport.com_http_request(address, method, referer, com_options);
        HttpRequestSpec spec;
        spec.address = address;
        spec.method = "GET";
        HttpResult run = transport.run_request(spec, Profile::Api);

        EXPECT_EQ(page.body, c.page_body) << c.path;
        EXPECT_EQ(api.body, c.api_body) << c.path;
        EXPECT_EQ(file.body, c.file_body) << c.path;
        EXPECT_EQ(com.body, c.com_body) << c.path;
        EXPECT_EQ(run.body, c.api_body) << c.path;
        for (RequestStatus status : {page.status, api.status, file.status, com.status, run.status}) {
            EXPECT_STREQ(status_name(status), status_name(c.status)) << c.path;
        }
    }
}

TEST_F(Statuses, TimeOutsTooLargeAndBlankAddresses) {
    RequestStatus status = RequestStatus::Completed;
    std::string address = server.base() + "/silent";
    PageFetchOptions page;
    page.status = &status;
    EXPECT_EQ(transport.fetch_page(surface, address, page), page_timeout_message());
    EXPECT_EQ(status, RequestStatus::TimedOut);

    status = RequestStatus::Completed;
    ApiFetchOptions api;
    api.status = &status;
    EXPECT_EQ(transport.fetch_api(server.base() + "/silent", api), "");
    EXPECT_EQ(status, RequestStatus::TimedOut);

    EXPECT_EQ(transport.read_web_file(server.base() + "/endless", nullptr, &status), "");
    EXPECT_EQ(status, RequestStatus::TooLarge);

    std::string blank = "  ";
    EXPECT_EQ(transport.fetch_page(surface, blank, page), "");
    EXPECT_EQ(status, RequestStatus::NotSent);
}

TEST_F(Statuses, ACancelledRequestIsNeverAFailedOne) {
    RequestGroup group;
    auto in_flight = std::async(std::launch::async, [&] {
        Outcome outcome;
        ApiFetchOptions options;
        options.timeout_seconds = 30;
        options.group = &group;
        options.status = &outcome.status;
        outcome.body = transport.fetch_api(server.base() + "/silent", options);
        return outcome;
    });
    while (server.requests().empty()) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    group.cancel();
    Outcome outcome = in_flight.get();
    EXPECT_EQ(outcome.body, "");
    EXPECT_EQ(outcome.status, RequestStatus::Cancelled);

    // Refused at the gate of a cancelled group, by every call.
    RequestStatus status = RequestStatus::Completed;
    EXPECT_EQ(transport.read_web_file(server.base() + "/ok", &group, &status), "");
    EXPECT_EQ(status, RequestStatus::Cancelled);
    status = RequestStatus::Completed;
    std::string address = server.base() + "/ok";
    PageFetchOptions page;
    page.group = &group;
    page.status = &status;
    EXPECT_EQ(transport.fetch_page(surface, address, page), "");
    EXPECT_EQ(status, RequestStatus::Cancelled);
    HttpRequestSpec spec;
    spec.address = address;
    spec.method = "GET";
    EXPECT_EQ(transport.run_request(spec, Profile::Page, &group).status, RequestStatus::Cancelled);
}

TEST_F(Statuses, APageFetchGivesTheAddressItEndedAt) {
    std::string final_address = "untouched";
    PageFetchOptions options;
    options.final_address = &final_address;
    std::string address = server.base() + "/moved";
    EXPECT_EQ(transport.fetch_page(surface, address, options), "missing");
    EXPECT_EQ(final_address, server.base() + "/missing");

    options.allow_redirect = false;
    EXPECT_EQ(transport.fetch_page(surface, address, options), "");
    EXPECT_EQ(final_address, server.base() + "/moved");

    HttpRequestSpec spec;
    spec.address = address;
    spec.method = "GET";
    EXPECT_EQ(transport.run_request(spec, Profile::Page).final_address, server.base() + "/missing");

    // No response, no final address: a time-out leaves it alone.
    final_address = "untouched";
    address = server.base() + "/silent";
    EXPECT_EQ(transport.fetch_page(surface, address, options), page_timeout_message());
    EXPECT_EQ(final_address, "untouched");
}

}  // namespace
}  // namespace quorvane::transport
