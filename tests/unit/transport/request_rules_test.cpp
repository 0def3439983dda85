// The textual rules of the two profiles: where a request goes, which header lines it gets, which cookie
// texts come back, and how cookies are parsed for the store.
#include <gtest/gtest.h>

#include "transport/cookie_store.h"
#include "transport/cookie_text.h"
#include "transport/header_text.h"
#include "transport/prepared_request.h"
#include "transport/request_target.h"

namespace quorvane::transport {
namespace {

// One address, the profile that parses it, and the host, port, path, security and validity
// expected back; -1 appears as the port of an invalid target.
struct TargetCase {
    Profile profile;
    const char* address;
    const char* host;
    long port;
    const char* path;
    bool secure;
    bool valid;
};

TEST(RequestTarget, HostPortPathAndSchemeOfBothProfiles) {
    const TargetCase cases[] = {
        {Profile::Page, "http://Shop.Example.COM:8080/a?b=1", "shop.example.com", 8080, "/a?b=1", false,
         true},
        {Profile::Page, "http://shop.example.com", "shop.example.com", 80, "/", false, true},
        {Profile::Page, "https://secure.example.com/x", "secure.example.com", 443, "/x", true, true},
        // "https://" anywhere makes the request secure; every "https://" is removed before the host is cut.
        {Profile::Page, "http://a.example.com/go?to=https://b.example.com/", "a.example.com", 443,
         "/go?to=https://b.example.com/", true, true},
        {Profile::Page, "http://h.example.com:/p", "h.example.com", 80, "/p", false, true},
        {Profile::Page, "http://h.example.com:99999999999/p", "h.example.com", -1, "/p", false, false},
        {Profile::Page, "http://:8080/p", "", 8080, "//:8080/p", false, false},
        {Profile::Page, "http:///p", "", 80, "///p", false, false},
        {Profile::Page, "http://bad host/p", "bad host", 80, "/p", false, false},
        {Profile::Page, "http://h.example.com/a\r\nX: 1", "h.example.com", 80, "/a\r\nX: 1", false, false},
        {Profile::Api, "http://GW.example.com:8790/openapi/p?x=1", "gw.example.com", 8790, "/openapi/p?x=1",
         false, true},
        {Profile::Api, "gw.example.com/openapi", "gw.example.com", 80, "/openapi", false, true},
        {Profile::Api, "http://gw.example.com", "gw.example.com", 80, "/", false, true},
        // Only "http://" is understood: an https address reads as the host "https" on the default port.
        {Profile::Api, "https://gw.example.com/x", "https", 80, "//gw.example.com/x", false, true},
        {Profile::Api, "http://gw.example.com:0/", "gw.example.com", 80, "/", false, true},
        {Profile::Api, "http://gw.example.com:70000/", "gw.example.com", -1, "/", false, false},
    };
    for (const TargetCase& c : cases) {
        // The profile picks the parser; both return the same RequestTarget fields.
        RequestTarget target = c.profile == Profile::Page ? page_target(c.address) : api_target(c.address);
        EXPECT_EQ(target.host, c.host) << c.address;
        EXPECT_EQ(target.port, c.port) << c.address;
        EXPECT_EQ(target.object_path, c.path) << c.address;
        EXPECT_EQ(target.secure, c.secure) << c.address;
        EXPECT_EQ(target.valid, c.valid) << c.address;
    }
}

TEST(TargetUrl, EncodesBlanksAndHighBytesOnly) {
    // Only the blank and the two high bytes get escaped; the existing %41 is kept as it is, and
    // the port is always written out, 443 for an https address.
    RequestTarget target = page_target("http://h.example.com:81/a b/\xD6\xD0.jpg?q=%41&r=1");
    EXPECT_EQ(target_url(target), "http://h.example.com:81/a%20b/%D6%D0.jpg?q=%41&r=1");
    EXPECT_EQ(target_url(page_target("https://h.example.com/")), "https://h.example.com:443/");
}

// Builds a spec on a fixed address, so each Referer line below is that address.
HttpRequestSpec spec_with(std::string extra, std::string cookies = {}, std::string body = {}) {
    HttpRequestSpec spec;
    spec.address = "http://h.example.com/p";
    spec.extra_headers = std::move(extra);
    spec.cookies = std::move(cookies);
    spec.body = std::move(body);
    return spec;
}

TEST(HeaderText, AcceptLanguageOnlyGetsNoPageAcceptButAnApiAccept) {
    // Given only Accept-Language, the page text adds no Accept line while the API text adds one
    // with kPlainAcceptTypes; both add a Referer.
    HttpRequestSpec spec = spec_with("Accept-Language: en\r\n");
    EXPECT_EQ(page_header_text(spec, false), "Accept-Language: en\r\nReferer: http://h.example.com/p\r\n");
    EXPECT_EQ(api_header_text(spec, false),
              "Accept-Language: en\r\nAccept: " + std::string(kPlainAcceptTypes) +
                  "\r\nReferer: http://h.example.com/p\r\n");
}

TEST(HeaderText, PageCookieLineEndsInAnEmptyLineThatHeaderLinesDrop) {
    // The RefererNo marker suppresses the Referer line and does not appear in the text. With true
    // as the second argument, the body headers follow, and the length is 3 for the body x=1.
    // header_lines drops the empty line after the cookie, so 5 lines remain.
    HttpRequestSpec spec = spec_with("RefererNo", "a=1", "x=1");
    std::string text = page_header_text(spec, true);
    EXPECT_EQ(text, std::string(kPageAcceptLine) +
                        "Accept-Language: zh-cn\r\nCookie: a=1\r\n\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n");
    std::vector<std::string> lines = header_lines(text);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "Cookie: a=1");
    EXPECT_EQ(lines[4], "Content-Length: 3");
}

TEST(HeaderText, ALeadByteAtTheEndOfALineCannotHideItsLineEnd) {
    HttpRequestSpec spec = spec_with({}, "a=1");
    // The address ends in a lone GBK lead byte; the CR LF after it must still end the Referer
    // line, so the Cookie line stands alone as the fourth.
    spec.address = "http://h.example.com/p\x9C";
    std::vector<std::string> lines = header_lines(page_header_text(spec, false));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Referer: http://h.example.com/p\x9C");
    EXPECT_EQ(lines[3], "Cookie: a=1");

    std::vector<ReceivedCookie> received;
    // Both cookies are received, yet only b=2 appears in the page text.
    EXPECT_EQ(page_cookie_text("Set-Cookie: a=\x9C\r\nSet-Cookie: b=2; path=/\r\n", received), ";b=2;");
    EXPECT_EQ(received.size(), 2u);
}

TEST(HeaderText, RefererMarkerIsFoundInAnyCaseButRemovedOnlyWhenWrittenExactly) {
    // The lowercase marker inside another header still suppresses the Referer line, but the header
    // is left unchanged because the marker is not written exactly.
    EXPECT_EQ(page_header_text(spec_with("X: refererno\r\n"), false),
              "X: refererno\r\n" + std::string(kPageAcceptLine) + "Accept-Language: zh-cn\r\n");
}

TEST(HeaderText, PageAgentComesFromTheCallersLine) {
    // The header name matches in any case and the value is trimmed; with no such line the default
    // kPageAgent is used.
    EXPECT_EQ(page_agent("X: 1\r\nuser-agent:  Robot/2 \r\n"), "Robot/2");
    EXPECT_EQ(page_agent("X: 1\r\n"), kPageAgent);
}

// Non-blank page cookies turn off the cookie engine and let received cookies be written; blank
// cookies do the reverse. For https the engine is on even with cookies, redirects are followed
// despite allow_redirect being false, and the proxy is dropped.
TEST(PreparedRequest, CookieRulesPerProfile) {
    HttpRequestSpec spec = spec_with({}, "a=1");
    spec.method = "GET";
    PreparedRequest page = prepare_page_request(spec);
    EXPECT_FALSE(page.cookie_engine);
    EXPECT_TRUE(page.writes_received_cookies);

    spec.cookies = "  ";
    page = prepare_page_request(spec);
    EXPECT_TRUE(page.cookie_engine);
    EXPECT_FALSE(page.writes_received_cookies);

    spec.address = "https://h.example.com/p";
    spec.cookies = "a=1";
    spec.allow_redirect = false;
    spec.proxy = "127.0.0.1:3128";
    page = prepare_page_request(spec);
    EXPECT_TRUE(page.cookie_engine);
    EXPECT_TRUE(page.follow_redirects);
    EXPECT_EQ(page.proxy_url, "");

    HttpRequestSpec api = spec_with({}, "a=1");
    // An API request with its own cookies sends no stored ones unless store_cookies is set; with
    // no cookies it sends the stored ones anyway.
    EXPECT_FALSE(prepare_api_request(api).api_sends_stored_cookies);
    EXPECT_FALSE(prepare_api_request(api).writes_received_cookies);
    api.store_cookies = true;
    EXPECT_TRUE(prepare_api_request(api).api_sends_stored_cookies);
    EXPECT_TRUE(prepare_api_request(api).writes_received_cookies);
    api.cookies.clear();
    api.store_cookies = false;
    EXPECT_TRUE(prepare_api_request(api).api_sends_stored_cookies);
}

// A response head whose second cookie has an empty value and whose third has no attributes.
constexpr std::string_view kThreeCookies =
    "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=; path=/\r\nSet-Cookie: c=3\r\n\r\n";

TEST(CookieText, ThreeSetCookieLinesInBothFormats) {
    std::vector<ReceivedCookie> received;
    // The page text here is a=1;b=;; and c=3 does not appear in it, yet all three are received,
    // and each one's data keeps everything after the first = including attributes.
    EXPECT_EQ(page_cookie_text(kThreeCookies, received), "a=1;b=;;");
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].name, "a");
    EXPECT_EQ(received[0].data, "1; path=/");
    EXPECT_EQ(received[2].data, "3");

    std::string text;
    // The plain format keeps only a=1 from this head and joins it to earlier text with "; ".
    append_plain_cookie_text(kThreeCookies, text);
    EXPECT_EQ(text, "a=1");
    std::string existing = "x=9";
    append_plain_cookie_text(kThreeCookies, existing);
    EXPECT_EQ(existing, "x=9; a=1");
}

TEST(CookieText, PageFormatNeedsTheExactPrefixSomewhereInTheBlock) {
    std::vector<ReceivedCookie> received;
    // A lowercase set-cookie prefix yields no text and no received cookies.
    EXPECT_EQ(page_cookie_text("HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\n\r\n", received), "");
    EXPECT_TRUE(received.empty());
}

TEST(SetCookie, AttributesAndDomainRules) {
    // Max-Age 60 at time 1000 gives expiry 1060; without a domain attribute the cookie stays on
    // the exact host.
    std::optional<Cookie> cookie =
        parse_set_cookie("www.shop.example", "sid=42; Path=/m; Max-Age=60; Secure; HttpOnly", 1000);
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->domain, "www.shop.example");
    EXPECT_FALSE(cookie->include_subdomains);
    EXPECT_EQ(cookie->path, "/m");
    EXPECT_EQ(cookie->expires, 1060);
    EXPECT_TRUE(cookie->secure);
    EXPECT_TRUE(cookie->http_only);

    // The domain is lowercased with its leading dot kept and covers subdomains; the expires date
    // becomes seconds since 1970.
    cookie = parse_set_cookie("www.shop.example",
                              "d=1; domain=.Shop.example; expires=Wed, 01 Jan 2031 00:00:00 GMT", 1000);
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->domain, ".shop.example");
    EXPECT_TRUE(cookie->include_subdomains);
    EXPECT_EQ(cookie->expires, 1924992000);

    // A domain outside the host, a pair without =, and a tab in the value all give no cookie.
    EXPECT_FALSE(parse_set_cookie("www.shop.example", "e=1; domain=other.example", 1000));
    EXPECT_FALSE(parse_set_cookie("www.shop.example", "novalue", 1000));
    EXPECT_FALSE(parse_set_cookie("www.shop.example", "t=a\tb", 1000));
}

TEST(SetCookie, NetscapeLineRoundTrip) {
    std::optional<Cookie> cookie = parse_set_cookie("h.example", "n=v=w; domain=h.example; HttpOnly", 0);
    ASSERT_TRUE(cookie);
    // The line gets the #HttpOnly_ prefix and a leading dot on the domain, then the TRUE subdomain
    // flag, path / by default, the FALSE secure flag, expiry 0, the name, and the value, which
    // keeps its second =.
    std::string line = netscape_line(*cookie);
    EXPECT_EQ(line, "#HttpOnly_.h.example\tTRUE\t/\tFALSE\t0\tn\tv=w");
    std::optional<Cookie> back = parse_netscape_line(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(netscape_line(*back), line);
    EXPECT_FALSE(parse_netscape_line("# Netscape HTTP Cookie File"));
    // The comment header line and a line with an empty name both fail to parse.
    EXPECT_FALSE(parse_netscape_line("h.example\tTRUE\t/\tFALSE\t0\t\tv")) << "a cookie without a name";

    // A name that ends in a lone GBK lead byte keeps its tab separators.
    cookie = parse_set_cookie("h.example", "\xEB=1; path=/", 0);
    ASSERT_TRUE(cookie);
    // The lone lead byte at the end of the name must not absorb the tab after it, so name and
    // value come back intact.
    back = parse_netscape_line(netscape_line(*cookie));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "\xEB");
    EXPECT_EQ(back->value, "1");
}

}  // namespace
}  // namespace quorvane::transport
