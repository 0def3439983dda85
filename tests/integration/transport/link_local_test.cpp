// Picture and API requests never connect to a link-local address, wherever a redirect points them: the
// request fails at once, before any connection is tried. Loopback (the test servers) stays reachable.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>

#include "raw_server.h"
#include "transport/address_guard.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using testing::RawReply;
using testing::RawRequest;
using testing::RawServer;
using testing::reply_ok;

// Parses a dotted IPv4 literal into a zeroed sockaddr_in, port left at zero, and asks
// is_link_local about it through the generic sockaddr pointer; the parse check makes a mistyped
// literal fail the test instead of quietly testing an unset address.
bool link_local_v4(const char* text) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    EXPECT_EQ(::inet_pton(AF_INET, text, &address.sin_addr), 1) << text;
    return is_link_local(reinterpret_cast<const sockaddr*>(&address));
}

// The IPv6 counterpart of link_local_v4, filling a sockaddr_in6 so the guard is handed the IPv6
// layout behind the same sockaddr pointer.
bool link_local_v6(const char* text) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    EXPECT_EQ(::inet_pton(AF_INET6, text, &address.sin6_addr), 1) << text;
    return is_link_local(reinterpret_cast<const sockaddr*>(&address));
}

// Probes the edges of each block: the first and last IPv4 link-local addresses pass while their
// neighbours just below and above fail, and for IPv6 the upper end of the link-local prefix passes
// while the values just outside it fail; the last two cases show an IPv4-mapped IPv6 address is
// judged by the IPv4 address inside it.
TEST(LinkLocal, AddressRanges) {
    EXPECT_TRUE(link_local_v4("169.254.169.254"));
    EXPECT_TRUE(link_local_v4("169.254.0.0"));
    EXPECT_TRUE(link_local_v4("169.254.255.255"));
    EXPECT_FALSE(link_local_v4("169.253.255.255"));
    EXPECT_FALSE(link_local_v4("169.255.0.1"));
    EXPECT_FALSE(link_local_v4("127.0.0.1"));
    EXPECT_FALSE(link_local_v4("10.0.0.1"));
    EXPECT_TRUE(link_local_v6("fe80::1"));
    EXPECT_TRUE(link_local_v6("febf:ffff::1"));
    EXPECT_FALSE(link_local_v6("fec0::1"));
    EXPECT_FALSE(link_local_v6("fe7f::1"));
    EXPECT_FALSE(link_local_v6("::1"));
    EXPECT_TRUE(link_local_v6("::ffff:169.254.169.254"));
    EXPECT_FALSE(link_local_v6("::ffff:127.0.0.1"));
}

// Three redirecting paths: two send the client to link-local hosts, one IPv4 and one IPv6, and the
// third redirects to a relative path on the same loopback server, so only the link-local targets
// may be refused.
TEST(LinkLocal, ARedirectThereFailsAtOnceWithoutAConnection) {
    RawServer server([](const RawRequest& request) -> RawReply {
        std::string_view head = request.head;
        if (head.starts_with("GET /metadata ")) {
            return reply_ok("", "Location: http://169.254.169.254:80/latest/meta-data/\r\n", "302 Found");
        }
        if (head.starts_with("GET /metadata6 ")) {
            return reply_ok("", "Location: http://[fe80::1]:80/x\r\n", "302 Found");
        }
        if (head.starts_with("GET /loopback ")) {
            return reply_ok("", "Location: /picture\r\n", "302 Found");
        }
        return reply_ok("picture bytes");
    });
    // Generous time-outs: a request that tried to connect would be seen waiting.
    Transport transport{{.page_timeout_seconds = 30, .api_timeout_seconds = 30}};
    // Each blocked path goes through both the picture and the API call; the 5 s bound under 30 s
    // time-outs shows neither call spent time on a connection attempt.
    for (const char* path : {"/metadata", "/metadata6"}) {
        const auto start = std::chrono::steady_clock::now();
        RequestStatus picture_status = RequestStatus::Completed;
        EXPECT_EQ(transport.read_web_file(server.base() + path, nullptr, &picture_status), "");
        EXPECT_EQ(picture_status, RequestStatus::Failed) << path;

        const HttpResult api = transport.fetch_api(server.base() + path, ApiFetchOptions{});
        EXPECT_EQ(api.body, "");
        EXPECT_EQ(api.status, RequestStatus::Failed) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << path;
    }
    // Redirects within loopback are followed as before.
    EXPECT_EQ(transport.read_web_file(server.base() + "/loopback"), "picture bytes");
    EXPECT_EQ(transport.fetch_api(server.base() + "/loopback", ApiFetchOptions{}).body, "picture bytes");
}

}  // namespace
}  // namespace quorvane::transport
