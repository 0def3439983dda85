// The cookie store's limits and costs: a flood of cookies in one answer, a large cookie file, the caps
// per host and in all (oldest dropped first), and cookies beyond 4 KB.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/files.h"
#include "raw_server.h"
#include "support/temp_dir.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using testing::RawRequest;
using testing::RawServer;
using testing::reply_ok;

// Cookies set in one answer, far more than a single host may keep.
constexpr int kFlood = 4000;

// Builds kFlood Set-Cookie lines named c0 to c3999, all with path=/ for the same host.
std::string flood_headers() {
    std::string headers;
    for (int i = 0; i < kFlood; ++i) {
        headers += "Set-Cookie: c" + std::to_string(i) + "=v; path=/\r\n";
    }
    return headers;
}

// Duplicate names collapse in the set, so its size counts distinct names.
std::set<std::string> names(const std::vector<Cookie>& cookies) {
    std::set<std::string> found;
    for (const Cookie& cookie : cookies) {
        found.insert(cookie.name);
    }
    return found;
}

// value_size sets the value's length, which is used to probe the per-cookie size limit at its
// edge.
Cookie cookie_of(const std::string& host, const std::string& name, std::size_t value_size = 1) {
    Cookie cookie;
    cookie.domain = host;
    cookie.name = name;
    cookie.value = std::string(value_size, 'v');
    return cookie;
}

class CookieLimits : public ::testing::Test {
  protected:
    quorvane::testing::TempDir folder;
    std::string cookie_file = folder.str() + "/cookies.txt";
};

TEST_F(CookieLimits, AFloodInOneAnswerKeepsTheNewest180) {
    const std::string headers = flood_headers();
    RawServer server{[&](const RawRequest&) { return reply_ok("flood", headers); }};
    Transport transport({cookie_file});
    ApiFetchOptions options;
    options.store_cookies = true;
    options.cookies = "own=1";
    // Four rounds resend the same 4000 cookies. Repeats must replace cookies rather than pile up
    // past the cap.
    for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(transport.fetch_api(server.base() + "/flood", options).body, "flood");
    }
    std::set<std::string> kept = names(transport.cookies().list_cookies());
    EXPECT_EQ(kept.size(), kMaxCookiesPerHost);
    // Newest kept: 4000 − 180 = 3820, so c3820 to c3999 remain, and c3819 and everything older are
    // dropped.
    EXPECT_TRUE(kept.contains("c" + std::to_string(kFlood - 1)));
    EXPECT_TRUE(kept.contains("c" + std::to_string(kFlood - 180)));
    EXPECT_FALSE(kept.contains("c" + std::to_string(kFlood - 181)));
    EXPECT_FALSE(kept.contains("c0"));

    // What the page profile's network engine takes in is held to the same limit.
    for (int round = 0; round < 5; ++round) {
        // The page profile's default options let its engine take in the same flood.
        transport.fetch_page(server.base() + "/flood");
    }
    EXPECT_LE(transport.cookies().list_cookies().size(), kMaxCookiesPerHost);
}

TEST_F(CookieLimits, AtMost3000InAllOldestFirstAndNoneBeyond4KB) {
    Transport transport({cookie_file});
    CookieStore& store = transport.cookies();
    // 20 hosts × 170 cookies = 3400, each host under the per-host cap, so only the overall cap
    // removes cookies.
    for (int host = 0; host < 20; ++host) {
        for (int i = 0; i < 170; ++i) {
            ASSERT_TRUE(store.add_cookie(
                cookie_of("h" + std::to_string(host) + ".example", "n" + std::to_string(i))));
        }
    }
    // list_cookies lists oldest first, so front() is the oldest survivor.
    std::vector<Cookie> listed = store.list_cookies();
    ASSERT_EQ(listed.size(), kMaxCookies);
    // 3,400 were added: the 400 oldest (the first two hosts and 60 of the third) are gone.
    EXPECT_EQ(listed.front().domain, "h2.example");
    EXPECT_EQ(listed.front().name, "n60");
    EXPECT_EQ(listed.back().domain, "h19.example");

    // A value one byte below kMaxCookieBytes is accepted. At kMaxCookieBytes, add_cookie and
    // set_cookie both refuse it.
    EXPECT_TRUE(store.add_cookie(cookie_of("big.example", "n", kMaxCookieBytes - 1)));
    EXPECT_FALSE(store.add_cookie(cookie_of("big.example", "m", kMaxCookieBytes)));
    EXPECT_FALSE(store.set_cookie("big.example", "m=" + std::string(kMaxCookieBytes, 'v')));
}

TEST_F(CookieLimits, ALargeCookieFileLoadsOnceWithinTheLimits) {
    std::string text = "# Netscape HTTP Cookie File\n";
    // 40,000 lines over 400 hosts give 100 each, below the per-host cap, so only the overall cap
    // of kMaxCookies trims them.
    for (int i = 0; i < 40000; ++i) {
        text +=
            "h" + std::to_string(i % 400) + ".example\tFALSE\t/\tFALSE\t0\tn" + std::to_string(i) + "\tv\n";
    }
    // A later line for the same cookie replaces the earlier one.
    text += "h0.example\tFALSE\t/\tFALSE\t0\tn0\tnewer\n";
    ASSERT_TRUE(common::write_file(cookie_file, text));
    Transport transport({cookie_file});
    std::vector<Cookie> listed = transport.cookies().list_cookies();
    // The later n0 line counts as the newest, so it is last. The other 2999 kept are n37001 to
    // n39999, which is why front() is n37001.
    ASSERT_EQ(listed.size(), kMaxCookies);
    EXPECT_EQ(listed.front().name, "n37001");
    EXPECT_EQ(listed.back().name, "n0");
    EXPECT_EQ(listed.back().value, "newer");
}

// CRLF line ends are accepted, an expiry of 1 lies in the past and is dropped, and #HttpOnly_
// marks the cookie http_only. The second "one" line replaces the first and moves it to the end,
// and the last line is read even without a newline.
TEST(CookieFileText, ReadsOldestFirstTheLastLineWinning) {
    std::vector<Cookie> cookies = read_cookie_file(
        "# Netscape HTTP Cookie File\n"
        "a.example\tFALSE\t/\tFALSE\t0\tone\t1\r\n"
        "a.example\tFALSE\t/\tFALSE\t1\texpired\t1\n"
        "#HttpOnly_.a.example\tTRUE\t/p\tTRUE\t0\ttwo\t2\n"
        "a.example\tFALSE\t/\tFALSE\t0\tone\t3");
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].name, "two");
    EXPECT_TRUE(cookies[0].http_only);
    EXPECT_EQ(cookies[1].name, "one");
    EXPECT_EQ(cookies[1].value, "3");
}

}  // namespace
}  // namespace quorvane::transport
