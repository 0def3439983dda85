// Connection pooling (the network thread's pool and the loops that waiting callers drive themselves), and
// addresses that cannot or must not be sent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "raw_server.h"
#include "transport/caller_loop.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using testing::RawRequest;
using testing::RawServer;

// Five threads each run 20 API requests against a server that answers every one with 2000 bytes,
// 100 requests in all; a request counts only if its whole body arrived, and the result is how many
// connections the server accepted.
int connections_for_100_requests(bool reuse) {
    RawServer server{[](const RawRequest&) { return testing::reply_ok(std::string(2000, 'r')); }};
    Transport transport{{.reuse_connections = reuse}};
    std::vector<std::thread> workers;
    std::atomic<int> complete{0};
    for (int worker = 0; worker < 5; ++worker) {
        workers.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                if (transport.fetch_api(server.base() + "/openapi/offer.get?id=" + std::to_string(i))
                        .body.size() == 2000) {
                    ++complete;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(complete.load(), 100);
    return server.connections();
}

// With reuse on, 100 requests from 5 threads share at most 10 connections; with reuse off each
// request opens its own, so the two counts show the option switches pooling on and off.
TEST(ConnectionPool, RequestsFromSeveralThreadsReuseConnections) {
    EXPECT_LE(connections_for_100_requests(true), 10);
    EXPECT_EQ(connections_for_100_requests(false), 100);
}

// Ten rounds of a picture read followed by an API request, 20 requests from one thread, and the
// server sees one connection, so both kinds of call draw on the same pooled connection.
TEST(ConnectionPool, OneThreadsRequestsInARowKeepOneConnection) {
    RawServer server{[](const RawRequest&) { return testing::reply_ok("picture"); }};
    Transport transport;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(transport.read_web_file(server.base() + "/p" + std::to_string(i) + ".jpg"), "picture");
        ApiFetchOptions options;
        EXPECT_EQ(
            transport.fetch_api(server.base() + "/openapi/offer.get?id=" + std::to_string(i), options).body,
            "picture");
    }
    EXPECT_EQ(server.connections(), 1);
}

// Assigning an empty lease hands its loop back, and the next lease gets that same loop, last in
// first out; two leases held at once are distinct loops.
TEST(CallerLoops, TheLoopReturnedLastIsLeasedFirstAndLeasesNeverShareALoop) {
    CallerLoopPool pool;
    auto first = pool.lease();
    auto second = pool.lease();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    CallerLoop* returned = second.get();
    second = {};
    EXPECT_EQ(pool.lease().get(), returned);
}

// An abort that raced with the end of its transfer may wake the loop after the next caller has leased
// it: that wake must neither end nor fail the next transfer.
TEST(CallerLoops, AStaleWakeNeitherEndsNorFailsTheNextTransfer) {
    // The 50 ms delay keeps each transfer waiting while the late waker thread wakes the loop.
    RawServer server{[](const RawRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return testing::reply_ok("picture");
    }};
    CallerLoopPool pool;
    auto loop = pool.lease();
    ASSERT_TRUE(loop);
    // Each round wakes the loop twice before the transfer starts and once from another thread
    // during it; the transfer must still end normally with the full body, and one connection over
    // three rounds shows the loop keeps its connection between transfers.
    for (int round = 0; round < 3; ++round) {
        loop->wake();
        loop->wake();
        Transfer transfer(1024);
        std::string address = server.base() + "/p.jpg";
        curl_easy_setopt(transfer.easy(), CURLOPT_URL, address.c_str());
        ASSERT_TRUE(loop->start(transfer));
        std::thread late_waker([&] { loop->wake(); });
        EXPECT_TRUE(loop->run_for(transfer, std::chrono::seconds(5)));
        late_waker.join();
        EXPECT_FALSE(transfer.aborted());
        EXPECT_EQ(transfer.code(), CURLE_OK);
        EXPECT_EQ(transfer.body(), "picture");
    }
    EXPECT_EQ(server.connections(), 1);
}

TEST(CallerLoops, AWaitThatRunsOutLeavesTheTransferToTheNextWait) {
    RawServer server{[](const RawRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return testing::reply_ok("late");
    }};
    CallerLoopPool pool;
    auto loop = pool.lease();
    Transfer transfer(1024);
    std::string address = server.base() + "/slow";
    curl_easy_setopt(transfer.easy(), CURLOPT_URL, address.c_str());
    ASSERT_TRUE(loop->start(transfer));
    int short_waits = 0;
    // The server answers after 150 ms, so 20 ms waits run out about seven times before one returns
    // true; each false return leaves the transfer running for the next wait.
    while (!loop->run_for(transfer, std::chrono::milliseconds(20))) {
        ++short_waits;
    }
    EXPECT_GE(short_waits, 3);
    EXPECT_EQ(transfer.body(), "late");
    // A second transfer is removed after a single wait that ran out; remove ends it and marks it
    // aborted.
    Transfer removed(1024);
    curl_easy_setopt(removed.easy(), CURLOPT_URL, address.c_str());
    ASSERT_TRUE(loop->start(removed));
    EXPECT_FALSE(loop->run_for(removed, std::chrono::milliseconds(20)));
    loop->remove(removed);
    EXPECT_TRUE(removed.finished());
    EXPECT_TRUE(removed.aborted());
}

TEST(MalformedAddresses, NeitherCrashNorHangNorSendWhatTheyMustNot) {
    RawServer server{[](const RawRequest&) { return testing::reply_ok("ok"); }};
    Transport transport;
    struct Case {
        std::string address;
        const char* body;  // what every kind of request returns
    };
    // Only the two sendable addresses, one with a space that the server sees as %20 and one with a
    // 100 KiB path, get the server's reply; every other address must give an empty body from every
    // call.
    const Case cases[] = {
        {"http://", ""},
        {"http://:80/", ""},
        {server.base() + "99999999999/", ""},
        {"http://127.0.0.1:70000/", ""},
        {"http://127.0.0 .1/", ""},
        {std::string("http://127.0.\x01.1/"), ""},
        {server.base() + "/a\x01"
                         "b",
         ""},
        {server.base() + "/a\r\nX-Injected: 1", ""},
        {server.base() + "/a b", "ok"},
        {server.base() + "/" + std::string(100 * 1024, 'l'), "ok"},
    };
    // All four calls run per case, each with a 5 s time-out where it takes one, yet the whole case
    // must end within 3 s, so no case waits on its time-out.
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        PageFetchOptions page;
        page.timeout_seconds = 5;
        EXPECT_EQ(transport.fetch_page(c.address, page).body, c.body) << c.address.substr(0, 60);
        ApiFetchOptions api;
        api.timeout_seconds = 5;
        EXPECT_EQ(transport.fetch_api(c.address, api).body, c.body) << c.address.substr(0, 60);
        EXPECT_EQ(transport.read_web_file(c.address), c.body) << c.address.substr(0, 60);
        std::string method;
        std::string referer;
        EXPECT_EQ(transport.com_http_request(c.address, method, referer), c.body) << c.address.substr(0, 60);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
            << c.address.substr(0, 60);
    }
    // Two sendable addresses times four calls gives the eight requests, and none of them carries
    // the header smuggled in after CR LF.
    for (const RawRequest& request : server.requests()) {
        EXPECT_EQ(request.head.find("X-Injected"), std::string::npos);
        EXPECT_TRUE(request.head.starts_with("GET /a%20b HTTP/1.1\r\n") ||
                    request.head.starts_with("GET /lll"))
            << request.head.substr(0, 60);
    }
    EXPECT_EQ(server.requests().size(), 8u);
}

}  // namespace
}  // namespace quorvane::transport
