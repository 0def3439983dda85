// The process's one connection pool, and addresses that cannot or must not be sent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "raw_server.h"
#include "transport/transport.h"
#include "ui/headless_surface.h"

namespace quorvane::transport {
namespace {

using testing::RawRequest;
using testing::RawServer;

int connections_for_100_requests(bool reuse) {
    RawServer server{[](const RawRequest&) { return testing::reply_ok(std::string(2000, 'r')); }};
    Transport transport{{.reuse_connections = reuse}};
    std::vector<std::thread> workers;
    std::atomic<int> complete{0};
    for (int worker = 0; worker < 5; ++worker) {
        workers.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                if (transport.fetch_api(server.base() + "/openapi/offer.get?id=" + std::to_string(i))
                        .size() == 2000) {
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

TEST(ConnectionPool, RequestsFromSeveralThreadsReuseConnections) {
    EXPECT_LE(connections_for_100_requests(true), 10);
    EXPECT_EQ(connections_for_100_requests(false), 100);
}

TEST(MalformedAddresses, NeitherCrashNorHangNorSendWhatTheyMustNot) {
    RawServer server{[](const RawRequest&) { return testing::reply_ok("ok"); }};
    Transport transport;
    ui::HeadlessSurface surface;
    struct Case {
        std::string address;
        const char* body;  // what every kind of request returns
    };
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
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        std::string address = c.address;
        PageFetchOptions page;
        page.timeout_seconds = 5;
        EXPECT_EQ(transport.fetch_page(surface, address, page), c.body) << c.address.substr(0, 60);
        ApiFetchOptions api;
        api.timeout_seconds = 5;
        EXPECT_EQ(transport.fetch_api(c.address, api), c.body) << c.address.substr(0, 60);
        EXPECT_EQ(transport.read_web_file(c.address), c.body) << c.address.substr(0, 60);
        std::string method;
        std::string referer;
        EXPECT_EQ(transport.com_http_request(c.address, method, referer), c.body) << c.address.substr(0, 60);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
            << c.address.substr(0, 60);
    }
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
