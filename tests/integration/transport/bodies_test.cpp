// Response bodies: bytes as received, partial and endless bodies, the body caps, picture downloads and the
// synchronous request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "raw_server.h"
#include "support/sanitizers.h"
#include "transport/header_text.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using namespace common::literals;
using quorvane::testing::kSanitized;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::RawReply;
using testing::RawRequest;
using testing::RawServer;
using testing::reply_ok;

// Non-UTF-8 bytes that /big5 serves, so a page body can be checked for being returned byte for
// byte rather than transcoded.
const std::string kBig5Traditional = "\xA4\xA4\xB5\xD8\xA5\xC1\xB0\xEA";  // 中華民國
// 40u << 20 is 40 × 1,048,576 = 41,943,040 bytes of 'p'. Served by /forty, it must come back whole
// through fetch_api but be refused by read_web_file.
const std::string k40Megabytes(40u << 20, 'p');

// Builds a reply that announces no Content-Length and closes the connection at its end, and that
// the RawServer keeps sending without end. With trickle set, the bytes come slowly, so the
// caller's time-out ends the body before any size cap does.
RawReply endless(bool trickle) {
    RawReply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    reply.endless = true;
    reply.trickle = trickle;
    return reply;
}

// Chooses the reply by the start of the request head. The space after each path keeps a longer
// path that begins the same way from matching. Any other path, such as /logo.xml, gets "config"
// with two Set-Cookie lines, which SynchronousRequestHeadersAndWriteBacks relies on.
RawReply by_path(const RawRequest& request) {
    std::string_view head = request.head;
    if (head.starts_with("GET /utf8 ")) {
        return reply_ok("中文页面");
    }
    if (head.starts_with("GET /zero ")) {
        // The explicit length 5 keeps the embedded NUL. Built from the literal alone, the string
        // would stop at it and hold only "ab".
        return reply_ok(std::string("ab\0cd", 5));
    }
    if (head.starts_with("GET /big5 ")) {
        return reply_ok(kBig5Traditional);
    }
    if (head.starts_with("GET /endless ")) {
        return endless(false);
    }
    if (head.starts_with("GET /trickle ")) {
        return endless(true);
    }
    if (head.starts_with("GET /forty ")) {
        return reply_ok(k40Megabytes);
    }
    if (head.starts_with("GET /broken ")) {
        RawReply reply;
        // Announces 1000 body bytes, sends 100 and then closes: a body broken off part way.
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'b');
        reply.close = true;
        return reply;
    }
    if (head.starts_with("GET /announce ")) {
        RawReply reply;
        // 62914560 is 60 × 1,048,576, a 60 MB announcement followed by only 100 bytes. Under the
        // address-space limit, a buffer of the announced size cannot be held.
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 62914560\r\n\r\n" + std::string(100, 'a');
        reply.close = true;
        return reply;
    }
    if (head.starts_with("GET /missing ")) {
        return reply_ok("missing", {}, "404 Not Found");
    }
    if (head.starts_with("GET /moved ")) {
        // Redirects to /missing, so a download that follows it ends with the 404 body "missing".
        return reply_ok("", "Location: /missing\r\n", "301 Moved Permanently");
    }
    return reply_ok("config", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n");
}

// Each test gets its own server and Transport. page and api wrap fetch_page and fetch_api with a
// time-out in seconds, 5 by default, and return only the body.
class Bodies : public ::testing::Test {
  protected:
    RawServer server{by_path};
    Transport transport;

    std::string page(std::string_view path, int timeout = 5) {
        PageFetchOptions options;
        options.timeout_seconds = timeout;
        return transport.fetch_page(server.base() + std::string(path), options).body;
    }
    std::string api(std::string_view path, int timeout = 5) {
        ApiFetchOptions options;
        options.timeout_seconds = timeout;
        return transport.fetch_api(server.base() + std::string(path), options).body;
    }
};

// Each body must equal the bytes sent: UTF-8 and Big5 alike, with no transcoding, and with the
// embedded NUL kept.
TEST_F(Bodies, PageBodiesComeAsTheyWereSent) {
    EXPECT_EQ(page("/utf8"), "中文页面");
    EXPECT_EQ(page("/big5"), kBig5Traditional);
    EXPECT_EQ(page("/zero"), std::string("ab\0cd", 5));
}

TEST_F(Bodies, AnEndlessBodyEndsAtTheCapOrTheTimeout) {
    // As fast as loopback allows, the cap is reached first: the request fails and leaves nothing.
    EXPECT_EQ(api("/endless"), "");
    // The picture download of the same endless body also yields nothing.
    EXPECT_EQ(transport.read_web_file(server.base() + "/endless"), "");
    // A body that trickles on is ended by the caller's time-out.
    auto start = Clock::now();
    EXPECT_EQ(api("/trickle", 1), "");
    // Unlike the API profile, a timed-out page fetch yields page_timeout_message() instead of an
    // empty string.
    EXPECT_EQ(page("/trickle", 1), page_timeout_message());
    // Two one-second requests run back to back. Staying under 2.4 s shows that each ends at its
    // own time-out and not later.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count(), 2400);
}

TEST_F(Bodies, PicturesHaveASmallerCapThanPages) {
    // The 20-second time-out gives the 40 MB transfer time to finish, so the size cap alone
    // decides the outcome of each call.
    EXPECT_EQ(api("/forty", 20).size(), k40Megabytes.size());
    EXPECT_EQ(transport.read_web_file(server.base() + "/forty"), "");
}

// Of the 1000 bytes announced, the 100 that arrived are kept by page and API fetches. A picture
// download returns nothing instead.
TEST_F(Bodies, ABodyBrokenOffKeepsWhatArrivedExceptForPictures) {
    EXPECT_EQ(page("/broken"), std::string(100, 'b'));
    EXPECT_EQ(api("/broken"), std::string(100, 'b'));
    EXPECT_EQ(transport.read_web_file(server.base() + "/broken"), "");
}

// The address space this process has mapped now.
std::size_t mapped_bytes() {
    // The first field of /proc/self/statm is the total program size in pages. Multiplying it by
    // the page size gives bytes.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The address-space limit is set inside the death-test child only. This keeps the limit from
// reaching the test runner or the other tests.
TEST_F(Bodies, AnAllocationFailureFailsOnlyThatRequest) {
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    }
    // The threadsafe style re-executes the test binary for the child instead of only forking the
    // calling thread. The child thus has a working server thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child gathers every check into ok and reports it through std::_Exit. std::_Exit runs no
    // destructors or atexit handlers under the tight limit, so the exit code alone carries the
    // result.
    EXPECT_EXIT(
        {
            // Under a limit of 48 MB beyond what is mapped, neither a 60 MB announcement nor a body
            // growing towards the 64 MB cap can be held; each fails its request, the process goes on.
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = mapped_bytes() + (48u << 20);
            bool ok = ::setrlimit(RLIMIT_AS, &limit) == 0;
            const HttpResult announced = transport.fetch_api(server.base() + "/announce");
            ok = ok && announced.body == std::string(100, 'a') && announced.status == RequestStatus::Failed;
            const HttpResult endless = transport.fetch_api(server.base() + "/endless");
            ok = ok && endless.body.empty() && endless.status == RequestStatus::Failed;
            ok = ok && api("/utf8") == "中文页面";
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Bodies, PictureDownloadsArePlainGetsThatKeepErrorPages) {
    EXPECT_EQ(transport.read_web_file(server.base() + "/missing"), "missing");
    EXPECT_EQ(server.last_request().head, "GET /missing HTTP/1.1\r\nHost: 127.0.0.1:" +
                                              std::to_string(server.port()) + "\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(transport.read_web_file(server.base() + "/moved"), "missing");
    // The scope builds a server only to take its port and then destroys it. The port then has no
    // listener, and the download must give an empty string.
    int closed_port = 0;
    {
        RawServer gone{by_path};
        closed_port = gone.port();
    }
    EXPECT_EQ(transport.read_web_file("http://127.0.0.1:" + std::to_string(closed_port) + "/x.jpg"), "");
}

// com_http_request writes back through its reference arguments: an empty method becomes "GET" and
// an empty referer becomes the address. Through options.cookie_text, "x=1" gains the received a=1
// as "x=1; a=1", while b=2 from the same reply is not added.
TEST_F(Bodies, SynchronousRequestHeadersAndWriteBacks) {
    std::string address = server.base() + "/logo.xml";
    std::string method;
    std::string referer;
    std::string cookie_text = "x=1";
    ComRequestOptions options;
    options.cookie_text = &cookie_text;
    EXPECT_EQ(transport.com_http_request(address, method, referer, options), "config");
    EXPECT_EQ(method, "GET");
    EXPECT_EQ(referer, address);
    EXPECT_EQ(cookie_text, "x=1; a=1");
    // The exact head pins the header order. It includes the plain Accept types, zh-cn, and a form
    // Content-Type even on a GET without a body. No Cookie line is sent, because options.cookies
    // is empty.
    EXPECT_EQ(server.last_request().head,
              "GET /logo.xml HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nReferer: " + address + "\r\nAccept: " + std::string(kPlainAcceptTypes) +
                  "\r\nAccept-Language: zh-cn\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\n\r\n");

    // When given a method and a referer, they are sent as they are. options.cookies becomes the
    // Cookie line, and the three bytes of "k=v" give Content-Length: 3.
    method = "POST";
    referer = "http://elsewhere.example/";
    options.body = "k=v";
    options.cookies = "s=1";
    transport.com_http_request(address, method, referer, options);
    RawRequest request = server.last_request();
    EXPECT_TRUE(request.head.starts_with("POST /logo.xml HTTP/1.1\r\n"));
    EXPECT_NE(request.head.find("\r\nReferer: http://elsewhere.example/\r\n"), std::string::npos);
    EXPECT_NE(request.head.find("\r\nCookie: s=1\r\n"), std::string::npos);
    EXPECT_NE(request.head.find("\r\nContent-Length: 3\r\n"), std::string::npos);
    EXPECT_EQ(request.body, "k=v");
}

// A listening socket that never accepts, with its backlog filled: a further connection never completes.
class UnansweredPort {
  public:
    // With a backlog of 0 and four non-blocking connections that are never accepted, the listen
    // queue is full. A further connect from the code under test stays pending until its own
    // time-out.
    UnansweredPort() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port stays zero from the value-initialisation, so bind lets the system pick a free
        // port, which getsockname reads back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The fillers are non-blocking, so a connect that cannot complete does not stall the
        // constructor.
        for (int i = 0; i < 4; ++i) {
            int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(filler);
        }
    }
    // The fillers are closed before the listener. Each descriptor is closed once, as the class is
    // never copied in this file.
    ~UnansweredPort() {
        for (int filler : fillers_) {
            ::close(filler);
        }
        ::close(listener_);
    }
    int port() const { return port_; }

  private:
    // The listening socket. It is never accepted on.
    int listener_ = -1;
    int port_ = 0;
    // The connected filler sockets that hold the backlog full for the object's lifetime.
    std::vector<int> fillers_;
};

// Milliseconds from start to now on the steady clock.
long long elapsed_ms(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Each phase of a synchronous request must end after one time-out of its own. The outcome is
// reported through options.status.
TEST_F(Bodies, SynchronousRequestGivesEachPhaseItsTimeout) {
    ComRequestOptions options;
    options.timeout_seconds = 1;
    // Starting at Completed means a later TimedOut proves the call wrote the status.
    RequestStatus status = RequestStatus::Completed;
    options.status = &status;
    std::string method;
    std::string referer;

    // A connection that never completes: one time-out, not two.
    UnansweredPort unanswered;
    auto start = Clock::now();
    EXPECT_EQ(transport.com_http_request("http://127.0.0.1:" + std::to_string(unanswered.port()) + "/x",
                                         method, referer, options),
              "");
    long long took = elapsed_ms(start);
    // A window of 900 to 1600 ms around the one-second time-out. A connect time-out followed by a
    // second full phase would pass 1600.
    EXPECT_GE(took, 900);
    EXPECT_LT(took, 1600);
    EXPECT_EQ(status, RequestStatus::TimedOut);

    // A server that stands still after some bytes: one time-out from the last byte, whatever came before;
    // what arrived is kept.
    RawServer stalling{[](const RawRequest&) {
        RawReply reply;
        // Sends 5000 of the 100,000 bytes announced, then holds the connection open without
        // closing it.
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 's');
        reply.hold = true;
        return reply;
    }};
    start = Clock::now();
    EXPECT_EQ(transport.com_http_request(stalling.base() + "/x", method, referer, options),
              std::string(5000, 's'));
    took = elapsed_ms(start);
    // One second after the last byte, with the 5000 bytes kept in the result.
    EXPECT_GE(took, 900);
    EXPECT_LT(took, 1600);
    EXPECT_EQ(status, RequestStatus::TimedOut);
}

// The server accepts the request and never answers. options.status is not set, so only the result
// and the time taken are checked.
TEST_F(Bodies, SynchronousRequestGivesUpOnASilentServer) {
    RawServer silent{[](const RawRequest&) {
        RawReply reply;
        reply.silent = true;
        return reply;
    }};
    std::string method;
    std::string referer;
    ComRequestOptions options;
    options.timeout_seconds = 1;
    auto start = Clock::now();
    EXPECT_EQ(transport.com_http_request(silent.base() + "/logo.xml", method, referer, options), "");
    long long took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_GE(took, 900);
    // The upper bound only shows that the call returns instead of hanging. The lower bound shows
    // that it waited out the time-out.
    EXPECT_LT(took, 4500);
}

}  // namespace
}  // namespace quorvane::transport
