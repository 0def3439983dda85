// Virtual hosts, pages, pictures, the security check and the login of the sim.
#include <gtest/gtest.h>

#include <set>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "support/sim_client.h"

namespace quorvane::testing {
namespace {

using common::utf8_to_gbk;

// Fetches one list page of shop number `shop` by page number, with optional extra headers such as
// a cookie, and keeps only the body.
std::string list_page(const SimProcess& sim, int shop, int page, const httplib::Headers& cookies = {}) {
    return sim_get(sim, sim.host("shop" + std::to_string(shop)),
                   "/page/offerlist.htm?&pageNum=" + std::to_string(page), cookies)
        .body;
}

TEST(SimPages, VirtualHostsServeTheirOwnPages) {
    SimProcess sim;
    ASSERT_TRUE(sim.running());
    const Reply shop1 = sim_get(sim, sim.host("shop1"), "/page/offerlist.htm");
    const Reply shop2 = sim_get(sim, sim.host("shop2"), "/page/offerlist.htm");
    EXPECT_EQ(shop1.status, 200);
    // List pages are served as GBK, declared both in the Content-Type header and in the markup.
    EXPECT_EQ(shop1.header("Content-Type"), "text/html; charset=GBK");
    EXPECT_NE(shop1.body.find("charset=gbk"), std::string::npos);
    // The first offer of shop 1 differs from that of shop 2, so each host serves its own
    // catalogue.
    EXPECT_NE(offer_ids_in(shop1.body).front(), offer_ids_in(shop2.body).front());
    // Page 1 without a page number is the same page as pageNum=1.
    EXPECT_EQ(shop1.body, list_page(sim, 1, 1));
    // The host is compared with its port; unknown shops and hosts have nothing.
    EXPECT_EQ(sim_get(sim, "shop1.localhost", "/page/offerlist.htm").status, 404);
    // These all give 404: a shop number with no shop, the configuration document asked of a shop
    // host, and a list page asked of the detail host.
    EXPECT_EQ(sim_get(sim, sim.host("shop99"), "/page/offerlist.htm").status, 404);
    EXPECT_EQ(sim_get(sim, sim.host("shop1"), "/logo.xml").status, 404);
    EXPECT_EQ(sim_get(sim, sim.host("detail"), "/page/offerlist.htm").status, 404);

    // Offer pages carry the single mode's markers in both title forms.
    std::set<std::string> title_forms;
    // Every offer listed on the first pages of shops 1 and 2 must have a detail page whose
    // offer_id marker holds its id.
    for (const std::string& id : offer_ids_in(shop1.body + shop2.body)) {
        const Reply page = sim_get(sim, sim.host("detail"), "/offer/" + id + ".html");
        ASSERT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("offer_id:\"" + id + "\","), std::string::npos);
        // Records whether the title tag has a blank before '>'. Both forms must turn up among
        // these offers.
        title_forms.insert(page.body.find("<title >") != std::string::npos ? "<title >" : "<title>");
        EXPECT_FALSE(common::text_between(page.body, "<title", "</title>").empty());
    }
    EXPECT_EQ(title_forms.size(), 2u);
    // Offer 1 has no detail page.
    EXPECT_EQ(sim_get(sim, sim.host("detail"), "/offer/1.html").status, 404);
    // The endpoints section must name the sec host as the security check host, on a line of its
    // own.
    EXPECT_NE(sim.endpoints_section().find("security_check_host=" + sim.host("sec") + "\n"),
              std::string::npos);
}

TEST(SimPages, ListPagesCarryTheirMarkersAndPageCounts) {
    // Six shops with 20 offers each. The cases fix the page counts and marker forms for shops 1 to
    // 5, and shop 6 is checked as an empty shop.
    SimProcess sim({"--shops", "6", "--offers-per-shop", "20"});
    ASSERT_TRUE(sim.running());
    struct Case {
        int shop;
        std::string front, back;  // the page count's markers in the served bytes
        int pages;
    };
    const Case cases[] = {
        {1, "<em class=page-count>", "</em>", 3},     {2, "<em class=\"page-count\">", "</em>", 3},
        {3, "<em class=\"page-count\">", "</em>", 3}, {4, "<b class=ui-page-s-len>", "</b>", 3},
        {5, "<em class=page-count>", "</em>", 37},
    };
    for (const Case& c : cases) {
        const std::string first = list_page(sim, c.shop, 1);
        // The page count is the number between the shop's own markers. For shop 1, "<em
        // class=page-count>3</em>" gives 3.
        EXPECT_EQ(common::text_to_int(common::text_between(first, c.front, c.back)), c.pages) << c.shop;
        // Each shop's first page must carry the GBK pager marker.
        EXPECT_NE(first.find(utf8_to_gbk("分页器\"")), std::string::npos) << c.shop;
        // Offers of the last page, none past it; the recommended offer after the pager is never a shop offer.
        EXPECT_FALSE(
            offer_ids_in(
                list_page(sim, c.shop, c.pages).substr(0, list_page(sim, c.shop, c.pages).find("pagination")))
                .empty());
        // The page after the last one must list no offers before the pager.
        const std::string past = list_page(sim, c.shop, c.pages + 1);
        EXPECT_TRUE(offer_ids_in(past.substr(0, past.find("pagination"))).empty()) << c.shop;
    }
    // Shop 6 shows a count of 0, no offer ids and no page-count marker at all.
    const std::string empty = list_page(sim, 6, 1);
    EXPECT_EQ(common::text_between(empty, utf8_to_gbk("erinfo_wplist#引号>"), utf8_to_gbk("条</a>")), "0");
    EXPECT_TRUE(offer_ids_in(empty).empty());
    EXPECT_EQ(empty.find("page-count"), std::string::npos);
}

TEST(SimPages, PicturesAreRealAndSomeFail) {
    SimProcess sim;
    ASSERT_TRUE(sim.running());
    const std::string host = sim.host("img01.taobaocdn");
    const Reply jpeg = sim_get(sim, host, "/img/desc/1.jpg");
    const Reply png = sim_get(sim, host, "/img/desc/1.png");
    const Reply gif = sim_get(sim, host, "/img/desc/1.gif");
    // Each picture starts with its format's signature: FF D8 FF for JPEG (which also ends with FF
    // D9), the eight-byte PNG signature, and "GIF89a".
    EXPECT_EQ(jpeg.body.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(jpeg.body.substr(jpeg.body.size() - 2), "\xFF\xD9");
    EXPECT_EQ(png.body.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(gif.body.substr(0, 6), "GIF89a");
    EXPECT_EQ(jpeg.header("Content-Type"), "image/jpeg");
    for (const Reply* reply : {&jpeg, &png, &gif}) {
        // Every body falls strictly between 1000 and 8000 bytes.
        EXPECT_GT(reply->body.size(), 1000u);
        EXPECT_LT(reply->body.size(), 8000u);
    }
    // Different picture numbers give different bytes.
    EXPECT_NE(jpeg.body, sim_get(sim, host, "/img/desc/2.jpg").body);

    // Chinese characters arrive percent-encoded in GBK; the same address encoded in UTF-8 is unknown.
    EXPECT_EQ(sim_get(sim, host, "/img/%CD%BC%C6%AC/1.jpg").status, 200);
    EXPECT_EQ(sim_get(sim, host, "/img/%E5%9B%BE%E7%89%87/1.jpg").status, 404);
    // A ".jpg_.webp" suffix and the "gone" folder give 404. The "drop" folder gets no answer at
    // all.
    EXPECT_EQ(sim_get(sim, host, "/img/desc/1.jpg_.webp").status, 404);
    EXPECT_EQ(sim_get(sim, host, "/img/gone/1.jpg").status, 404);
    EXPECT_FALSE(sim_get(sim, host, "/img/drop/1.jpg").answered);
}

TEST(SimPages, ListPagesLockUntilTheLoginCookieComes) {
    // The lock counts list requests across all shops. After three served pages of shop 1, the very
    // first request to shop 2 already redirects.
    SimProcess sim({"--lock-after", "3", "--shops", "2"});
    ASSERT_TRUE(sim.running());
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(
            sim_get(sim, sim.host("shop1"), "/page/offerlist.htm?&pageNum=" + std::to_string(page)).status,
            200);
    }
    const Reply locked = sim_get(sim, sim.host("shop2"), "/page/offerlist.htm?&pageNum=1");
    EXPECT_EQ(locked.status, 302);
    const std::string location = locked.header("Location");
    EXPECT_EQ(location.rfind("http://" + sim.host("sec") + "/", 0), 0u) << location;
    // (httplib's client hands the Location header over percent-decoded, so only its path is followed.)
    const Reply check = sim_get(sim, sim.host("sec"), "/checkcode.htm");
    EXPECT_EQ(check.status, 200);
    // The check page has no title element.
    EXPECT_EQ(check.body.find("<title"), std::string::npos);

    // The login form sets the cookie on the login host and, through a round of redirects, on every shop.
    const Reply form = sim_get(sim, sim.host("login"), "/member/signin.htm");
    EXPECT_NE(form.body.find("<form"), std::string::npos);
    // Posts the login form, then follows redirects while the status is 302, for at most 10 hops.
    Reply step = sim_post_form(sim, sim.host("login"), "/member/signin.htm", "loginId=buyer&password=secret");
    std::string cookie;
    std::set<std::string> hosts_with_cookie;
    for (int hop = 0; hop < 10 && step.status == 302; ++hop) {
        const std::string set_cookie = step.header("Set-Cookie");
        // Each redirect must set a cookie. Its name=value part before the first ';' is kept as the
        // latest cookie.
        ASSERT_FALSE(set_cookie.empty());
        cookie = set_cookie.substr(0, set_cookie.find(';'));
        const std::string next = step.header("Location");
        hosts_with_cookie.insert(next.substr(7, next.find('/', 7) - 7));
        step = sim_get_address(sim, next);
    }
    EXPECT_EQ(step.status, 200);
    EXPECT_TRUE(hosts_with_cookie.count(sim.host("shop2")));
    // The login cookie unlocks the list page even when another cookie comes first in the same
    // header.
    EXPECT_EQ(
        sim_get(sim, sim.host("shop2"), "/page/offerlist.htm?&pageNum=2", {{"Cookie", "a=b; " + cookie}})
            .status,
        200);
    // Without the cookie, or with its value altered, the page stays locked.
    EXPECT_EQ(sim_get(sim, sim.host("shop2"), "/page/offerlist.htm?&pageNum=2").status, 302);
    EXPECT_EQ(sim_get(sim, sim.host("shop2"), "/page/offerlist.htm", {{"Cookie", cookie + "x"}}).status, 302);
}

}  // namespace
}  // namespace quorvane::testing
