// What the two profiles put on the wire: the exact request heads for GET and POST, with and without the
// caller's headers and cookies.
#include <gtest/gtest.h>

#include "raw_server.h"
#include "transport/header_text.h"
#include "transport/transport.h"
#include "ui/headless_surface.h"

namespace quorvane::transport {
namespace {

using testing::RawServer;

std::string page_accept() { return std::string(kPageAcceptLine); }
std::string api_accept() { return "Accept: " + std::string(kPlainAcceptTypes) + "\r\n"; }

class WireFormat : public ::testing::Test {
protected:
    RawServer server{[](const testing::RawRequest&) { return testing::reply_ok("body"); }};
    Transport transport;

    std::string host_line() const { return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"; }
    std::string address(std::string_view path) const { return server.base() + std::string(path); }
};

TEST_F(WireFormat, PageGetWithoutCallerHeaders) {
    HttpRequestSpec spec;
    spec.address = address("/a?b=1");
    spec.method = "GET";
    HttpResult result = transport.run_request(spec, Profile::Page);
    EXPECT_EQ(result.body, "body");
    EXPECT_EQ(server.last_request().head, "GET /a?b=1 HTTP/1.1\r\n" + host_line() + "User-Agent: " +
                                              std::string(kPageAgent) + "\r\n" + page_accept() + "Referer: " +
                                              spec.address + "\r\nAccept-Language: zh-cn\r\n\r\n");
}

TEST_F(WireFormat, PagePostWithCookiesKeepsEveryLineAfterTheCookieLine) {
    HttpRequestSpec spec;
    spec.address = address("/form");
    spec.method = "POST";
    spec.body = "x=1&y=2";
    spec.cookies = "sid=7";
    transport.run_request(spec, Profile::Page);
    testing::RawRequest request = server.last_request();
    EXPECT_EQ(request.head, "POST /form HTTP/1.1\r\n" + host_line() + "User-Agent: " + std::string(kPageAgent) +
                                "\r\n" + page_accept() + "Referer: " + spec.address +
                                "\r\nAccept-Language: zh-cn\r\nCookie: sid=7\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\n");
    EXPECT_EQ(request.body, "x=1&y=2");
}

TEST_F(WireFormat, PageCallerHeadersReplaceDefaults) {
    HttpRequestSpec spec;
    spec.address = address("/p");
    spec.method = "POST";
    spec.body = "abc";
    spec.extra_headers =
        "User-Agent: Tester/1.0\r\nAccept-Language: en\r\nRefererNo\r\nContent-Type: text/plain\r\n";
    transport.run_request(spec, Profile::Page);
    // "Accept" is found inside "Accept-Language": no Accept line; the marker suppresses the Referer line and
    // leaves an empty line behind, which is dropped.
    EXPECT_EQ(server.last_request().head, "POST /p HTTP/1.1\r\n" + host_line() +
                                              "User-Agent: Tester/1.0\r\nAccept-Language: en\r\n"
                                              "Content-Type: text/plain\r\nContent-Length: 3\r\n\r\n");
}

TEST_F(WireFormat, PostWithEmptyBodyCarriesNoContentLines) {
    for (Profile profile : {Profile::Page, Profile::Api}) {
        HttpRequestSpec spec;
        spec.address = address("/empty");
        spec.method = "POST";
        transport.run_request(spec, profile);
        std::string head = server.last_request().head;
        EXPECT_TRUE(head.starts_with("POST /empty HTTP/1.1\r\n")) << head;
        EXPECT_EQ(head.find("Content-"), std::string::npos) << head;
    }
}

TEST_F(WireFormat, ApiGetWithCookiesAndAcceptLanguageOnly) {
    HttpRequestSpec spec;
    spec.address = address("/openapi/x?y=1");
    spec.extra_headers = "Accept-Language: en\r\n";
    spec.cookies = "k=v";
    HttpResult result = transport.run_request(spec, Profile::Api);
    EXPECT_EQ(result.body, "body");
    EXPECT_EQ(server.last_request().head, "GET /openapi/x?y=1 HTTP/1.1\r\n" + host_line() + "User-Agent: " +
                                              std::string(kApiAgent) + "\r\nCookie: k=v\r\nAccept-Language: en\r\n" +
                                              api_accept() + "Referer: " + spec.address + "\r\n\r\n");
}

TEST_F(WireFormat, ApiPostAlwaysAppendsContentLength) {
    HttpRequestSpec spec;
    spec.address = address("/api");
    spec.method = "post";
    spec.body = "q=1";
    spec.extra_headers = "Content-Length: 3\r\n";
    transport.run_request(spec, Profile::Api);
    testing::RawRequest request = server.last_request();
    EXPECT_EQ(request.head, "POST /api HTTP/1.1\r\n" + host_line() + "User-Agent: " + std::string(kApiAgent) +
                                "\r\nContent-Length: 3\r\n" + api_accept() + "Referer: " + spec.address +
                                "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 3\r\n\r\n");
    EXPECT_EQ(request.body, "q=1");
}

TEST_F(WireFormat, MethodsOutsideTheProfileSendNothing) {
    HttpRequestSpec spec;
    spec.address = address("/x");
    spec.method = "PUT";
    EXPECT_EQ(transport.run_request(spec, Profile::Api).body, "");
    EXPECT_EQ(transport.run_request(spec, Profile::Page).body, "");
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(WireFormat, FetchPageNormalisesTheAddressAndSkipsBlankOnes) {
    ui::HeadlessSurface surface;
    std::string typed = "127.0.0.1:" + std::to_string(server.port()) + "/offer/1.html";
    EXPECT_EQ(transport.fetch_page(surface, typed), "body");
    EXPECT_EQ(typed, address("/offer/1.html"));
    std::string blank = " \xA1\xA1 ";
    EXPECT_EQ(transport.fetch_page(surface, blank), "");
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace quorvane::transport
