// The shared cookie store: what requests of each profile send from it and write into it, the browser's
// interface, and the cookie file that carries the cookies across a restart.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/files.h"
#include "raw_server.h"
#include "support/temp_dir.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using testing::RawReply;
using testing::RawRequest;
using testing::RawServer;
using testing::reply_ok;

// The Cookie lines of a request head, joined by "|".
std::string cookie_lines(const std::string& head) {
    // For each "\r\nCookie: " (10 characters), the value up to the next CRLF is taken. Searching
    // from at + 2 skips the line's own leading CRLF. For example, "…\r\nCookie: a=1\r\n" yields
    // "a=1", and a head without cookies yields "".
    std::string found;
    std::size_t at = 0;
    while ((at = head.find("\r\nCookie: ", at)) != std::string::npos) {
        std::size_t end = head.find("\r\n", at + 2);
        found += (found.empty() ? "" : "|") + head.substr(at + 10, end - at - 10);
        at = end;
    }
    return found;
}

RawReply by_path(const RawRequest& request) {
    if (request.head.starts_with("GET /set ")) {
        return reply_ok("set", "Set-Cookie: sid=abc; Path=/\r\n");
    }
    if (request.head.starts_with("GET /keep ")) {
        return reply_ok("keep", "Set-Cookie: keep=1; Max-Age=3600; Path=/\r\n");
    }
    if (request.head.starts_with("GET /api-set ")) {
        return reply_ok("api", "Set-Cookie: api=9; path=/\r\n");
    }
    if (request.head.starts_with("GET /three ")) {
        // Three cookies: one with an empty value, and one without a path.
        return reply_ok("three", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=; path=/\r\nSet-Cookie: c=3\r\n");
    }
    if (request.head.starts_with("GET /long ")) {
        // The 5000-byte X-Filler header pushes Set-Cookie well past the first 2048 bytes of the
        // header block.
        return reply_ok("long", "X-Filler: " + std::string(5000, 'f') + "\r\nSet-Cookie: late=1; path=/\r\n");
    }
    if (request.head.starts_with("GET /trailer ")) {
        RawReply reply;
        // A chunked reply whose Set-Cookie comes only in the trailer after the final zero-length
        // chunk.
        reply.bytes =
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: Set-Cookie\r\n\r\n"
            "5\r\nchunk\r\n0\r\nSet-Cookie: sneaked=1; path=/\r\nX-Check: 1\r\n\r\n";
        return reply;
    }
    if (request.head.starts_with("GET /login ")) {
        // A 302 that sets login and points to /home, which falls through to the default "page"
        // reply.
        RawReply reply =
            reply_ok("moved", "Set-Cookie: login=yes; Path=/\r\nLocation: /home\r\n", "302 Found");
        return reply;
    }
    return reply_ok("page");
}

// Each test has its own temporary cookie file and server. sent_cookies reads the Cookie lines of
// the last request the server saw.
class Cookies : public ::testing::Test {
  protected:
    quorvane::testing::TempDir folder;
    std::string cookie_file = folder.str() + "/cookies.txt";
    RawServer server{by_path};

    HttpResult page(Transport& transport, std::string_view path, const PageFetchOptions& options = {}) {
        return transport.fetch_page(server.base() + std::string(path), options);
    }
    std::string sent_cookies() const { return cookie_lines(server.last_request().head); }
};

TEST_F(Cookies, PageRequestsShareCookiesThroughTheStore) {
    Transport transport({cookie_file});
    page(transport, "/set");
    page(transport, "/other");
    // The second request carries what the first one stored.
    EXPECT_EQ(sent_cookies(), "sid=abc");

    // A page request with its own cookies sends those alone.
    PageFetchOptions own;
    own.cookies = "mine=1";
    page(transport, "/other", own);
    EXPECT_EQ(sent_cookies(), "mine=1");
}

TEST_F(Cookies, PageRequestWithOwnCookiesStillWritesWhatItReceives) {
    Transport transport({cookie_file});
    PageFetchOptions own;
    own.cookies = "mine=1";
    // The page profile's cookie text ends each received cookie with ';', as "sid=abc;".
    EXPECT_EQ(page(transport, "/set", own).cookie_text, "sid=abc;");
    page(transport, "/other");
    EXPECT_EQ(sent_cookies(), "sid=abc");
}

TEST_F(Cookies, ApiRequestsStoreOnlyWhenAsked) {
    Transport transport({cookie_file});
    page(transport, "/set");

    ApiFetchOptions plain;
    plain.want_cookies = true;
    const HttpResult answer = transport.fetch_api(server.base() + "/api-set", plain);
    EXPECT_EQ(answer.body, "api");
    // want_cookies only asks for the received cookie text. It neither stores those cookies nor
    // keeps stored ones from going along.
    EXPECT_EQ(sent_cookies(), "sid=abc");  // stored cookies go along when the caller brings none
    EXPECT_EQ(answer.cookie_text, "api=9");
    plain.want_cookies = false;
    EXPECT_EQ(transport.fetch_api(server.base() + "/api-set", plain).cookie_text, "") << "only when asked";
    page(transport, "/other");
    EXPECT_EQ(sent_cookies(), "sid=abc");  // but what the API request received was not stored

    ApiFetchOptions own;
    own.cookies = "k=v";
    transport.fetch_api(server.base() + "/api-set", own);
    EXPECT_EQ(sent_cookies(), "k=v");

    own.store_cookies = true;
    transport.fetch_api(server.base() + "/api-set", own);
    // With store_cookies set, the caller's own cookies come first and the stored ones follow after
    // "; ".
    EXPECT_EQ(sent_cookies(), "k=v; sid=abc");
    page(transport, "/other");
    EXPECT_EQ(sent_cookies(), "api=9; sid=abc");  // the network layer sends newer cookies first
}

TEST_F(Cookies, CookieTextsOfBothProfilesFromTheWire) {
    Transport transport({cookie_file});
    // The same three Set-Cookie lines give different texts in the two profiles. Both outputs are
    // pinned exactly as produced.
    EXPECT_EQ(page(transport, "/three").cookie_text, "a=1;b=;;");

    ApiFetchOptions api_options;
    api_options.want_cookies = true;
    EXPECT_EQ(transport.fetch_api(server.base() + "/three", api_options).cookie_text, "a=1");
}

TEST_F(Cookies, AHeaderBlockBeyond2048BytesIsReadWhole) {
    Transport transport({cookie_file});
    PageFetchOptions options;
    options.cookies = "own=1";  // the cookies come from the header block alone
    const HttpResult answer = page(transport, "/long", options);
    // The header block is returned whole, longer than the 5000-byte filler.
    EXPECT_GT(answer.header_block.size(), 5000u);
    EXPECT_EQ(answer.cookie_text, "late=1;");
    page(transport, "/other");
    EXPECT_EQ(sent_cookies(), "late=1");
}

TEST_F(Cookies, TrailersAreNotHeaderLines) {
    Transport transport({cookie_file});
    PageFetchOptions options;
    options.cookies = "own=1";  // the cookie text comes from the header block alone
    const HttpResult answer = page(transport, "/trailer", options);
    EXPECT_EQ(answer.body, "chunk");
    EXPECT_EQ(answer.header_block,
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: Set-Cookie\r\n\r\n");
    // Trailer fields never count as header lines. They are not in header_block, the cookie text or
    // the store, even with store_cookies set.
    EXPECT_EQ(answer.cookie_text, "");

    ApiFetchOptions api;
    api.want_headers = true;
    api.want_cookies = true;
    api.store_cookies = true;
    const HttpResult api_answer = transport.fetch_api(server.base() + "/trailer", api);
    EXPECT_EQ(api_answer.body, "chunk");
    EXPECT_FALSE(api_answer.header_block.empty());
    EXPECT_EQ(api_answer.header_block.find("sneaked"), std::string::npos) << api_answer.header_block;
    EXPECT_EQ(api_answer.cookie_text, "");
    page(transport, "/other");
    EXPECT_EQ(sent_cookies(), "");
}

TEST_F(Cookies, CookiesOfARedirectHopAreKeptAndRedirectsCanBeRefused) {
    Transport transport({cookie_file});
    // The body is the one from /home. The last request, to /home, already carries the cookie set
    // by the 302 hop.
    EXPECT_EQ(page(transport, "/login").body, "page");
    EXPECT_EQ(sent_cookies(), "login=yes");

    PageFetchOptions no_redirect;
    no_redirect.allow_redirect = false;
    no_redirect.cookies = "x=1";
    // With redirects refused, the 302's own body and complete header block come back.
    const HttpResult moved = page(transport, "/login", no_redirect);
    EXPECT_EQ(moved.body, "moved");
    EXPECT_TRUE(moved.header_block.starts_with("HTTP/1.1 302 Found\r\n")) << moved.header_block;
    EXPECT_TRUE(moved.header_block.ends_with("Location: /home\r\n\r\n")) << moved.header_block;
}

TEST_F(Cookies, TheBrowserInterfaceAddsListsAndRemoves) {
    Transport transport({cookie_file});
    std::atomic<int> changes{0};
    transport.cookies().set_change_listener([&] { ++changes; });
    ASSERT_TRUE(transport.cookies().set_cookie("127.0.0.1", "browser=1; path=/"));
    page(transport, "/set");
    page(transport, "/other");
    // Cookies set through the browser interface and through page requests share one store.
    EXPECT_EQ(sent_cookies(), "browser=1; sid=abc");

    std::vector<Cookie> listed = transport.cookies().list_cookies();
    ASSERT_EQ(listed.size(), 2u);
    transport.cookies().remove_cookie("127.0.0.1", "/", "browser");
    page(transport, "/other");
    EXPECT_EQ(sent_cookies(), "sid=abc");
    // Polls up to 1 s in 10 ms steps, because the change notification need not have arrived when
    // the call returns.
    for (int i = 0; i < 100 && changes == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(changes.load(), 0);
}

// The cookie file is polled for up to 1 s, because it is written after the request returns.
TEST_F(Cookies, TheCookieFileFollowsChangesAndSurvivesARestart) {
    {
        Transport first({cookie_file});
        page(first, "/keep");
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < deadline &&
               (text = common::read_file(cookie_file).value_or("")).find("\tkeep\t1") == std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The Netscape line for the Max-Age cookie: domain, FALSE, path, FALSE, then expiry, name
        // and value. The file is owner read/write only.
        EXPECT_NE(text.find("127.0.0.1\tFALSE\t/\tFALSE\t"), std::string::npos) << text;
        EXPECT_NE(text.find("\tkeep\t1"), std::string::npos) << text;
        auto permissions = std::filesystem::status(cookie_file).permissions();
        EXPECT_EQ(permissions & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    Transport second({cookie_file});
    page(second, "/other");
    // A fresh Transport loads the persistent cookie from the file and sends it.
    EXPECT_EQ(sent_cookies(), "keep=1");
}

}  // namespace
}  // namespace quorvane::transport
