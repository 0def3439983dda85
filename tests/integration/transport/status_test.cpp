// How each request ended: every call reports a status beside its visible result, so a cancelled request
// is never taken for a failed one, and a page fetch tells the address it ended at after redirects.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "raw_server.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using std::chrono::milliseconds;
using testing::RawReply;
using testing::RawRequest;
using testing::RawServer;
using testing::reply_ok;

// Routes by request line: a 404 with a body, a permanent redirect to that 404, a reply that
// promises 1000 bytes but sends 100 and closes, one that never answers and one that streams
// without end; anything else gets fine.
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
    // Both time-outs are 1 s so the silent and endless paths end quickly.
    Transport transport{{.page_timeout_seconds = 1, .api_timeout_seconds = 1}};

    // Starts a second server only to learn a free port, then lets it close, so the address points
    // at a port where nothing listens any more.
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
    // The cases cover a complete reply, an error status that still counts as completed, a body cut
    // short, a port with nothing listening and an address with a control byte that is never sent;
    // in the cut-short case read_web_file gives nothing where the other calls keep the 100 bytes
    // received.
    const Case cases[] = {
        {"/ok", RequestStatus::Completed, "fine", "fine", "fine", "fine"},
        {"/missing", RequestStatus::Completed, "missing", "missing", "missing", "missing"},
        {"/broken", RequestStatus::Failed, partial, partial, "", partial},
        {closed, RequestStatus::Failed, "", "", "", ""},
        {"http://127.0.0.1:1/\x01", RequestStatus::NotSent, "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Whole addresses are recognised by their http prefix; the rest are paths on the fixture's
        // server.
        std::string address = c.path.starts_with("http") ? c.path : server.base() + c.path;
        Outcome file, com;
        const HttpResult page = transport.fetch_page(address);
        const HttpResult api = transport.fetch_api(address);
        file.body = transport.read_web_file(address, nullptr, &file.status);
        std::string method;
        std::string referer;
        ComRequestOptions com_options;
        com_options.timeout_seconds = 1;
        com_options.status = &com.status;
        com.body = transport.com_http_request(address, method, referer, com_options);

        EXPECT_EQ(page.body, c.page_body) << c.path;
        EXPECT_EQ(api.body, c.api_body) << c.path;
        EXPECT_EQ(file.body, c.file_body) << c.path;
        EXPECT_EQ(com.body, c.com_body) << c.path;
        for (RequestStatus status : {page.status, api.status, file.status, com.status}) {
            // Comparing names makes a mismatch print readable status names rather than enum
            // values.
            EXPECT_STREQ(status_name(status), status_name(c.status)) << c.path;
        }
    }
}

TEST_F(Statuses, TimeOutsTooLargeAndBlankAddresses) {
    // A silent server gives the page call its time-out message and the API call an empty body,
    // both reported as timed out; the endless body makes the picture read give up as too large,
    // and an address of only spaces is never sent.
    const HttpResult page = transport.fetch_page(server.base() + "/silent");
    EXPECT_EQ(page.body, page_timeout_message());
    EXPECT_EQ(page.status, RequestStatus::TimedOut);

    const HttpResult api = transport.fetch_api(server.base() + "/silent");
    EXPECT_EQ(api.body, "");
    EXPECT_EQ(api.status, RequestStatus::TimedOut);

    RequestStatus status = RequestStatus::Completed;
    EXPECT_EQ(transport.read_web_file(server.base() + "/endless", nullptr, &status), "");
    EXPECT_EQ(status, RequestStatus::TooLarge);

    const HttpResult blank = transport.fetch_page("  ");
    EXPECT_EQ(blank.body, "");
    EXPECT_EQ(blank.status, RequestStatus::NotSent);
}

TEST_F(Statuses, ACancelledRequestIsNeverAFailedOne) {
    RequestGroup group;
    auto in_flight = std::async(std::launch::async, [&] {
        ApiFetchOptions options;
        options.timeout_seconds = 30;
        options.group = &group;
        return transport.fetch_api(server.base() + "/silent", options);
    });
    // Waiting until the server has recorded the request makes the cancel reach a transfer in
    // flight rather than the gate.
    while (server.requests().empty()) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    group.cancel();
    const HttpResult outcome = in_flight.get();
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
    const HttpResult refused = transport.fetch_page(address, page);
    EXPECT_EQ(refused.body, "");
    EXPECT_EQ(refused.status, RequestStatus::Cancelled);
    ApiFetchOptions api;
    api.group = &group;
    EXPECT_EQ(transport.fetch_api(address, api).status, RequestStatus::Cancelled);
}

TEST_F(Statuses, APageFetchGivesTheAddressItEndedAt) {
    PageFetchOptions options;
    std::string address = server.base() + "/moved";
    // Following the redirect, the page ends at the 404, whose body is kept, and final_address
    // names that page; without redirects the 301's empty body comes back and the final address
    // stays the one asked for.
    HttpResult moved = transport.fetch_page(address, options);
    EXPECT_EQ(moved.body, "missing");
    EXPECT_EQ(moved.final_address, server.base() + "/missing");

    options.allow_redirect = false;
    moved = transport.fetch_page(address, options);
    EXPECT_EQ(moved.body, "");
    EXPECT_EQ(moved.final_address, server.base() + "/moved");

    // No response, no final address.
    const HttpResult silent = transport.fetch_page(server.base() + "/silent", options);
    EXPECT_EQ(silent.body, page_timeout_message());
    EXPECT_EQ(silent.final_address, "");
}

}  // namespace
}  // namespace quorvane::transport
