// What the two profiles put on the wire: the exact request heads for GET and POST, with and without the
// caller's headers and cookies.
#include <gtest/gtest.h>

#include "common/gbk_text.h"
#include "raw_server.h"
#include "transport/header_text.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using testing::RawServer;

std::string page_accept() {
    return std::string(kPageAcceptLine);
}
std::string api_accept() {
    return "Accept: " + std::string(kPlainAcceptTypes) + "\r\n";
}

class WireFormat : public ::testing::Test {
  protected:
    RawServer server{[](const testing::RawRequest&) { return testing::reply_ok("body"); }};
    Transport transport;

    std::string host_line() const { return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"; }
    std::string address(std::string_view path) const { return server.base() + std::string(path); }

    // One exchange in a profile: fetch_page for the page profile (method "GET" or "POST"), fetch_api for
    // the API profile (any method text).
    HttpResult exchange(Profile profile, std::string_view method, std::string_view path,
                        std::string body = {}, std::string extra_headers = {}, std::string cookies = {}) {
        if (profile == Profile::Page) {
            PageFetchOptions options;
            options.method = method == "POST" ? RequestMethod::Post : RequestMethod::Get;
            options.body = std::move(body);
            options.extra_headers = std::move(extra_headers);
            options.cookies = std::move(cookies);
            return transport.fetch_page(address(path), options);
        }
        ApiFetchOptions options;
        options.method = std::string(method);
        options.body = std::move(body);
        options.extra_headers = std::move(extra_headers);
        options.cookies = std::move(cookies);
        return transport.fetch_api(address(path), options);
    }
};

// One exchange and the head the server must see: the request line and the Host line, then `after_host`
// with "$ADDR" standing for the request's address.
struct HeadCase {
    const char* what;
    Profile profile;
    const char* method;
    const char* path;
    const char* body;
    const char* extra_headers;
    const char* cookies;
    const char* request_line;
    std::string after_host;
};

TEST_F(WireFormat, ExactHeadsOfBothProfiles) {
    const std::string page_agent = "User-Agent: " + std::string(kPageAgent) + "\r\n";
    const std::string api_agent = "User-Agent: " + std::string(kApiAgent) + "\r\n";
    const HeadCase cases[] = {
        {"page GET, no caller headers", Profile::Page, "GET", "/a?b=1", "", "", "", "GET /a?b=1",
         page_agent + page_accept() + "Referer: $ADDR\r\nAccept-Language: zh-cn\r\n\r\n"},
        // The empty line after the Cookie line does not end the head: the Content lines still follow.
        {"page POST with cookies", Profile::Page, "POST", "/form", "x=1&y=2", "", "sid=7", "POST /form",
         page_agent + page_accept() +
             "Referer: $ADDR\r\nAccept-Language: zh-cn\r\nCookie: sid=7\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\n"},
        // "Accept" is found inside "Accept-Language", so no Accept line; the marker suppresses the Referer
        // line and leaves an empty line behind, which is dropped.
        {"page POST with the caller's headers", Profile::Page, "POST", "/p", "abc",
         "User-Agent: Tester/1.0\r\nAccept-Language: en\r\nRefererNo\r\nContent-Type: text/plain\r\n", "",
         "POST /p",
         "User-Agent: Tester/1.0\r\nAccept-Language: en\r\nContent-Type: text/plain\r\nContent-Length: "
         "3\r\n\r\n"},
        {"API GET with cookies and an Accept-Language line", Profile::Api, "", "/openapi/x?y=1", "",
         "Accept-Language: en\r\n", "k=v", "GET /openapi/x?y=1",
         api_agent + "Cookie: k=v\r\nAccept-Language: en\r\n" + api_accept() + "Referer: $ADDR\r\n\r\n"},
        // The API profile appends its Content-Length line even after the caller's own.
        {"API POST with the caller's Content-Length", Profile::Api, "post", "/api", "q=1",
         "Content-Length: 3\r\n", "", "POST /api",
         api_agent + "Content-Length: 3\r\n" + api_accept() +
             "Referer: $ADDR\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n"
             "Content-Length: 3\r\n\r\n"},
    };
    for (const HeadCase& c : cases) {
        EXPECT_EQ(exchange(c.profile, c.method, c.path, c.body, c.extra_headers, c.cookies).body, "body")
            << c.what;
        testing::RawRequest request = server.last_request();
        EXPECT_EQ(request.head, std::string(c.request_line) + " HTTP/1.1\r\n" + host_line() +
                                    common::replace_all(c.after_host, "$ADDR", address(c.path)))
            << c.what;
        EXPECT_EQ(request.body, c.body) << c.what;
    }
}

TEST_F(WireFormat, PostWithEmptyBodyCarriesNoContentLines) {
    for (Profile profile : {Profile::Page, Profile::Api}) {
        exchange(profile, "POST", "/empty");
        std::string head = server.last_request().head;
        EXPECT_TRUE(head.starts_with("POST /empty HTTP/1.1\r\n")) << head;
        EXPECT_EQ(head.find("Content-"), std::string::npos) << head;
    }
}

TEST(WireFormatExtras, ApiCredentialsAnswerAChallengeAndAreNotSentBefore) {
    RawServer server{[](const testing::RawRequest& request) {
        if (request.head.find("\r\nAuthorization: Basic dXNlcjpwdw==\r\n") != std::string::npos) {
            return testing::reply_ok("secret");
        }
        return testing::reply_ok("who?", "WWW-Authenticate: Basic realm=\"gw\"\r\n", "401 Unauthorized");
    }};
    Transport transport;
    ApiFetchOptions options;
    options.user_name = "user";
    options.password = "pw";
    EXPECT_EQ(transport.fetch_api(server.base() + "/private", options).body, "secret");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].head.find("Authorization"), std::string::npos);
}

TEST(WireFormatExtras, ProxiesCarryHttpRequestsOfBothProfiles) {
    RawServer proxy{[](const testing::RawRequest&) { return testing::reply_ok("via proxy"); }};
    Transport transport;
    PageFetchOptions page;
    page.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(transport.fetch_page("http://shop.example.invalid/list", page).body, "via proxy");
    EXPECT_TRUE(proxy.last_request().head.starts_with("GET http://shop.example.invalid/list HTTP/1.1\r\n"))
        << proxy.last_request().head;
    ApiFetchOptions api;
    api.proxy = " 127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(transport.fetch_api("http://gw.example.invalid/openapi", api).body, "via proxy");
    EXPECT_TRUE(proxy.last_request().head.starts_with("GET http://gw.example.invalid/openapi HTTP/1.1\r\n"))
        << proxy.last_request().head;
}

// The page profile's methods are the two of RequestMethod; the API profile takes a method text and sends
// nothing for one outside GET and POST.
TEST_F(WireFormat, MethodsOutsideTheProfileSendNothing) {
    const HttpResult put = exchange(Profile::Api, "PUT", "/x");
    EXPECT_EQ(put.body, "");
    EXPECT_EQ(put.status, RequestStatus::NotSent);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(WireFormat, FetchPageNormalisesTheAddressAndSkipsBlankOnes) {
    const std::string typed = "127.0.0.1:" + std::to_string(server.port()) + "/offer/1.html";
    EXPECT_EQ(page_request_address(typed), address("/offer/1.html"));
    EXPECT_EQ(page_request_address("https://x/"), "https://x/");
    const HttpResult fetched = transport.fetch_page(typed);
    EXPECT_EQ(fetched.body, "body");
    EXPECT_EQ(fetched.final_address, address("/offer/1.html"));
    EXPECT_EQ(transport.fetch_page(" \xA1\xA1 ").body, "");
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace quorvane::transport
