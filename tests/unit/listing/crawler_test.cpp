/*
 * Tests offer extraction from list-page markup, the list-page address for each mode and page
 * number, and the crawl and browser fetch run against the fixture's scripted browser and recording
 * reporter. The extraction cases feed hand-built GBK blocks straight to extract_page_offers. The
 * crawl cases first store each page's markup under the address list_page_address builds, so the
 * crawler's navigations find it. The fetch cases count the reporter's pauses, which is also what
 * moves the fake browser toward ready.
 */
#include "listing/crawler.h"

#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "common/gbk_literal.h"
#include "listing/browser_fetch.h"
#include "listing/page_range.h"
#include "window/sidebar.h"

namespace quorvane::listing {
namespace {

using namespace common::literals;
using testing::Collection;

// One offer block in the legacy form that template 1 matches; `price` empty leaves the price out.
std::string legacy_offer(const std::string& address, const std::string& title, const std::string& price) {
    // A title DIV with the offer link comes first, then an attributes DIV that holds the price
    // when there is one, so one block gives template 1 one address and at most one price.
    std::string block = "\r\n<DIV class=title><A href=\"" + address + "\" target=_blank>" + title +
                        "</A></DIV>\r\n<DIV class=attributes>";
    if (!price.empty()) {
        // The currency sign must be GBK like the rest of the page markup, so the literal goes
        // through _gbk.
        block += "<SPAN class=\"sign\">￥</span> <em>"_gbk + price + "</em>";
    }
    return block + "</DIV>";
}

std::string offer_address(int id) {
    return "http://shop.test/offer/" + std::to_string(id) + ".html";
}

// Prices are found as a separate list, here 0, 1, 2, 4, 5, 6, 8 and on to 19, eighteen in all. Row
// k takes the k-th price, so row 3 gets "4.00", row 17 gets element 17, which is "19.00", and rows
// 18 and 19 find no price left.
TEST(ExtractPageOffers, PricesArePairedByPositionAndMissingOnesShiftTheRest) {
    std::string page = "<HTML><BODY>";
    for (int i = 0; i < 20; ++i) {
        // Offers 3 and 7 show no price: 18 prices for 20 offers.
        page += legacy_offer(offer_address(100 + i), "T" + std::to_string(i),
                             i == 3 || i == 7 ? "" : std::to_string(i) + ".00");
    }
    const PageOffers found = extract_page_offers(page + "</BODY></HTML>");
    ASSERT_EQ(found.rows.size(), 20u);
    EXPECT_EQ(found.label, "普通"_gbk);
    EXPECT_EQ(found.rows[2].price, "2.00");
    EXPECT_EQ(found.rows[3].price, "4.00");  // the next offer's price moved up
    EXPECT_EQ(found.rows[17].price, "19.00");
    EXPECT_EQ(found.rows[18].price, "");
    EXPECT_EQ(found.rows[19].price, "");
    EXPECT_EQ(found.rows[5].name, "T5");
    EXPECT_EQ(found.rows[5].address, offer_address(105));
    EXPECT_EQ(found.rows[5].offer_id, "105");
}

// Only the second block gives a row: the first address has no offer marker, and the third has no
// ".html" after its number.
TEST(ExtractPageOffers, AnAddressWithoutOfferIdGivesNoRow) {
    const std::string page = legacy_offer("http://shop.test/item/5.htm", "A", "1") +
                             legacy_offer("http://shop.test/OFFER/6.HTML", "B", "2") +
                             legacy_offer("http://shop.test/offer/7", "C", "3");
    const PageOffers found = extract_page_offers(page);
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].offer_id, "6");  // the id markers are found without regard to case
    // The price is "2", not "1": prices are paired with all three offers by position before the
    // rows without an id are dropped.
    EXPECT_EQ(found.rows[0].price, "2");
}

// The street links fit template 3 and the legacy block fits template 1. Template 1 is tried first
// and finds an offer, so the street links are ignored and the label is template 1's. On their own,
// the street links give three rows under template 3's label.
TEST(ExtractPageOffers, TheFirstTemplateThatFindsAnOfferIsTheOnlyOneUsed) {
    std::string street;
    for (int i = 0; i < 3; ++i) {
        street += "\n<div class=\"image\"> <a href=\"" + offer_address(200 + i) +
                  "\" title=\"S\" target=\"_blank\">";
    }
    const PageOffers found = extract_page_offers(street + legacy_offer(offer_address(1), "One", "9"));
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.label, "普通"_gbk);
    EXPECT_EQ(extract_page_offers(street).rows.size(), 3u);
    EXPECT_EQ(extract_page_offers(street).label, "店铺街"_gbk);
}

// The pager widget marker ends the searched markup, so the offer block after it is not found;
// empty markup gives no rows at all.
TEST(ExtractPageOffers, NothingAfterThePagerMarkerIsSearched) {
    const std::string page = legacy_offer(offer_address(1), "Before", "1") +
                             "<DIV data-config=\"{&quot;widget&quot;:&quot;分页器&quot;}\"></DIV>"_gbk +
                             legacy_offer(offer_address(2), "After", "2");
    const PageOffers found = extract_page_offers(page);
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].name, "Before");
    EXPECT_TRUE(extract_page_offers("").rows.empty());
}

struct AddressCase {
    const char* name;
    ListingMode mode;
    KeyKind kind;
    const char* key;
    const char* expected;
};

class ListPageAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Each case sets only the host, the key kind and the key, and asks for page 12, which shows up as
// "?&pageNum=12" in every address that is built.
TEST_P(ListPageAddressTest, BuildsTheAddressOfPageN) {
    const AddressCase& c = GetParam();
    ListingPlan plan;
    plan.shop_host = "shop.test:81";
    plan.key_kind = c.kind;
    plan.category_key = c.key;
    EXPECT_EQ(list_page_address(c.mode, plan, 12), c.expected);
}

// Shop mode ignores the key. List mode puts scid or catId into the search query, or uses the key
// itself as the base address in place of the host. List mode without a key kind, and no mode at
// all, both give "".
INSTANTIATE_TEST_SUITE_P(
    Modes, ListPageAddressTest,
    ::testing::Values(
        AddressCase{"Shop", ListingMode::Shop, KeyKind::None, "",
                    "http://shop.test:81/page/offerlist.htm?&pageNum=12"},
        AddressCase{
            "Scid", ListingMode::List, KeyKind::Scid, "77",
            "http://shop.test:81/search.htm?&search=y&scid=77&viewType=grid&orderType=_hotsell&pageNum=12"},
        AddressCase{
            "CatId", ListingMode::List, KeyKind::CatId, "88",
            "http://shop.test:81/search.htm?&search=y&catId=88&viewType=grid&orderType=_hotsell&pageNum=12"},
        AddressCase{"WholeAddress", ListingMode::List, KeyKind::WholeAddress,
                    "http://shop.test/page/offerlist_9.htm",
                    "http://shop.test/page/offerlist_9.htm?&pageNum=12"},
        AddressCase{"ListWithoutKey", ListingMode::List, KeyKind::None, "x", ""},
        AddressCase{"NoMode", ListingMode::None, KeyKind::Scid, "1", ""}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// A shop plan whose pages each show one offer with the page's number as its id.
void serve_numbered_pages(Collection& c, int pages) {
    // Each page is stored under the same address the crawler will build, so navigation n is served
    // one offer with id n, title "Pn" and price n.
    c.mode = ListingMode::Shop;
    c.plan.shop_host = "shop.test";
    for (int n = 1; n <= pages; ++n) {
        c.browser.pages[list_page_address(c.mode, c.plan, n)] =
            legacy_offer(offer_address(n), "P" + std::to_string(n), std::to_string(n));
    }
}

// There are three pages with one offer each, so the counts are the list's running total, 1, 2 and
// 3, and the closing line reports 3.
TEST(CrawlListPages, ReadsEveryPageAndLogsProgressAndCompletion) {
    Collection c;
    serve_numbered_pages(c, 3);
    c.plan.last_page = 3;
    crawl_list_pages(c.context(), 1);
    ASSERT_EQ(c.browser.navigations.size(), 3u);
    EXPECT_EQ(c.browser.navigations[2], "http://shop.test/page/offerlist.htm?&pageNum=3");
    EXPECT_EQ(c.log, (std::vector<std::string>{
                         "  线程：1  正在读取宝贝列表 第：  1 /3 页\r\n",
                         "  线程：1  读取成功，成功提取了：  1  个宝贝\r\n",
                         "  线程：1  正在读取宝贝列表 第：  2 /3 页\r\n",
                         "  线程：1  读取成功，成功提取了：  2  个宝贝\r\n",
                         "  线程：1  正在读取宝贝列表 第：  3 /3 页\r\n",
                         "  线程：1  读取成功，成功提取了：  3  个宝贝\r\n",
                         "  宝贝下载完成 【共提取了：  3  个宝贝】\r\n",
                     }));
    EXPECT_EQ(c.plan.pages_done, 3);
    EXPECT_EQ(c.reporter.counts, (std::vector<int>{1, 2, 3})) << "once a page, the whole list's count";
    const auto rows = c.items.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (itemlist::ItemRow{"P2", "2", offer_address(2), "2"}));
}

// When pages_done equals last_page the loop has no page left, so nothing is navigated and nothing
// is logged.
TEST(CrawlListPages, NothingIsFetchedOrLoggedWhenAllPagesAreDone) {
    Collection c;
    serve_numbered_pages(c, 3);
    c.plan.last_page = 3;
    c.plan.pages_done = 3;
    crawl_list_pages(c.context(), 1);
    EXPECT_TRUE(c.browser.navigations.empty());
    EXPECT_TRUE(c.log.empty());
}

// Accepting 6 to 20 sets pages_done to 5 and last_page to 20. The crawl therefore reads pages 6
// through 20, fifteen in all, and the progress lines show 20 as the total, not 40.
TEST(CrawlListPages, AnAcceptedRangeSixToTwentyReadsExactlyThosePages) {
    Collection c;
    serve_numbered_pages(c, 40);
    c.plan.last_page = 40;
    ASSERT_EQ(apply_page_range("6", "20", c.plan), PageRangeVerdict::Accepted);
    crawl_list_pages(c.context(), 1);
    ASSERT_EQ(c.browser.navigations.size(), 15u);
    EXPECT_EQ(c.browser.navigations.front(), list_page_address(c.mode, c.plan, 6));
    EXPECT_EQ(c.browser.navigations.back(), list_page_address(c.mode, c.plan, 20));
    EXPECT_EQ(c.log.front(), "  线程：1  正在读取宝贝列表 第：  6 /20 页\r\n");
    EXPECT_EQ(c.log.back(), "  宝贝下载完成 【共提取了：  15  个宝贝】\r\n");
}

// The page is ready after 3 pauses, yet the fetch still spends the minimum number of cycles. Each
// pause uses browser_pause_ms, which the fixture sets to 7.
TEST(FetchViaBrowser, APageCompleteEarlyIsReadAfterThreeCycles) {
    Collection c;
    c.browser.ready_after_pauses = 3;  // about half a second at 200 ms a pause
    c.browser.pages["http://shop.test/a"] = "<HTML>a</HTML>";
    EXPECT_EQ(fetch_via_browser(c.context(), "http://shop.test/a"), "<HTML>a</HTML>");
    EXPECT_EQ(c.reporter.pauses, kBrowserFetchMinCycles * kPausesPerCycle);
    EXPECT_EQ(c.reporter.pause_ms, 7);
    EXPECT_GE(c.reporter.hooks, 2 * c.reporter.pauses) << "the wait hook runs around every pause";
    EXPECT_TRUE(c.log.empty());
}

// The title is an address on the configured security-check host, so each cycle logs the lock line.
// The page never becomes ready, so every cycle up to the maximum runs and logs one line, fifteen
// in all, and the markup is still returned.
TEST(FetchViaBrowser, ALockedPageLogsTheLockLineEveryCycleAndIsStillReturned) {
    Collection c;
    c.browser.ready_after_pauses = 1000;  // never completes
    c.browser.title_text = "http://sec.test/checkcode.htm?from=x";
    c.browser.pages["http://shop.test/a"] = "<HTML>check</HTML>";
    EXPECT_EQ(fetch_via_browser(c.context(), "http://shop.test/a"), "<HTML>check</HTML>");
    EXPECT_EQ(c.reporter.pauses, kBrowserFetchMaxCycles * kPausesPerCycle);
    ASSERT_EQ(c.log.size(), 15u);
    EXPECT_EQ(c.log[0], "  线程：1  阿里锁定，请换账号登陆或换IP或稍后再试！\r\n");
}

// Empty browser markup makes the fetch fall back to a plain request after its single navigation.
// The second call clears the security-check host, so the title can no longer match it.
TEST(FetchViaBrowser, EmptyMarkupFallsBackToAPlainFetch) {
    Collection c;
    c.browser.default_page = "";
    // Nothing listens on port 1 of the loopback address: the plain fetch comes back empty at once.
    EXPECT_EQ(fetch_via_browser(c.context(), "http://127.0.0.1:1/list"), "");
    EXPECT_EQ(c.browser.navigations.size(), 1u);
    c.settings.endpoints.security_check_host.clear();
    c.browser.title_text = "anything";
    fetch_via_browser(c.context(), "http://127.0.0.1:1/list");
    EXPECT_TRUE(c.log.empty());  // no security-check host configured: no lock line
}

}  // namespace
}  // namespace quorvane::listing
