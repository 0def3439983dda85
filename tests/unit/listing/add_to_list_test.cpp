/*
 * Tests add_to_list, which takes the address in the box under a ListingMode, builds a ListingPlan,
 * reads a first list page for the offer and page counts, and then reads the planned list pages
 * into the item list, logging each step. The Collection fixture supplies a fake browser that
 * records navigations and answers each with default_page. It also supplies a reporter that counts
 * range prompts, may answer them and tracks the add button, plus the busy flags; context() hands
 * all of these to add_to_list. first_page builds pages holding nothing but the count and page
 * markers.
 */
#include "listing/add_to_list.h"

#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "common/gbk_literal.h"
#include "listing/crawler.h"
#include "listing/page_range.h"
#include "window/sidebar.h"

namespace quorvane::listing {
namespace {

using namespace common::literals;
using testing::Collection;

// A first list page in the legacy form with the given markers (each "" leaves it out).
std::string first_page(const std::string& offer_count, const std::string& page_count,
                       const std::string& shop_fallback = "") {
    // Each marker is added only when its text is non-empty, so a test can leave out the offer
    // count, the page count or the fallback count.
    std::string page = "<HTML><BODY>";
    if (!offer_count.empty()) {
        page += "共 <EM class=\"num offer-count\">"_gbk + offer_count + "</em>条"_gbk;
    }
    if (!shop_fallback.empty()) {
        page += "<A class=\"more erinfo_wplist\">"_gbk + shop_fallback + "条</a>"_gbk;
    }
    if (!page_count.empty()) {
        page += "<em class=page-count>" + page_count + "</em>页"_gbk;
    }
    return page + "</BODY></HTML>";
}

// Stands in for the user choosing a mode and typing into the box.
void type_address(Collection& c, ListingMode mode, const std::string& address) {
    c.mode = mode;
    c.address = address;
}

TEST(AddToList, ABlankBoxOrNoModeDoesNothing) {
    // Each of these boxes counts as blank: no log line and no navigation. With mode None, even a
    // valid address does nothing.
    for (const std::string box : {"", "   ", "\xA1\xA1 "}) {
        Collection c;
        type_address(c, ListingMode::Shop, box);
        add_to_list(c.context());
        EXPECT_TRUE(c.log.empty());
        EXPECT_TRUE(c.browser.navigations.empty());
    }
    Collection c;
    type_address(c, ListingMode::None, "http://shop.test/");
    add_to_list(c.context());
    EXPECT_TRUE(c.log.empty());
    EXPECT_TRUE(c.browser.navigations.empty());
}

struct ShopCase {
    const char* name;
    const char* address;    // UTF-8
    const char* navigated;  // "" when nothing is read
    const char* first_line;
};

class ShopAddressTest : public ::testing::TestWithParam<ShopCase> {};

// Every page answers with 3 offers on 1 page. The address is converted to GBK before it is typed,
// and the navigation is converted back to UTF-8 for comparison. The first log line is either the
// count found or the refused-shop-address line.
TEST_P(ShopAddressTest, DerivesTheShopHostOrFails) {
    const ShopCase& p = GetParam();
    Collection c;
    c.browser.default_page = first_page("3", "1");
    type_address(c, ListingMode::Shop, common::utf8_to_gbk(p.address));
    add_to_list(c.context());
    if (std::string(p.navigated).empty()) {
        EXPECT_TRUE(c.browser.navigations.empty());
    } else {
        ASSERT_FALSE(c.browser.navigations.empty());
        EXPECT_EQ(common::gbk_to_utf8(c.browser.navigations[0]), p.navigated);
    }
    ASSERT_FALSE(c.log.empty());
    EXPECT_EQ(c.log[0], p.first_line);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ShopAddressTest,
    ::testing::Values(
        ShopCase{"TrailingSlash", "http://shop.test/", "http://shop.test/page/offerlist.htm",
                 "  共搜索到：3 个商品\r\n"},
        ShopCase{"NoSlashAfterHost", "http://shop.test", "", "  店铺地址输入不正确，未识别到宝贝！\r\n"},
        ShopCase{"Https", "https://shop.test:8443/index.htm", "http://shop.test:8443/page/offerlist.htm",
                 "  共搜索到：3 个商品\r\n"},
        ShopCase{"OfferDetailHost", "http://detail.test/offer/1.html", "",
                 "  店铺地址输入不正确，未识别到宝贝！\r\n"},
        ShopCase{"ItemDetailHost", "https://item.test/item.htm", "",
                 "  店铺地址输入不正确，未识别到宝贝！\r\n"},
        ShopCase{"PlaceholderAsAddress", "请输入店铺地址", "", "  店铺地址输入不正确，未识别到宝贝！\r\n"},
        ShopCase{"ControlCharacters", "http://sh\x01op\t.test/\x7f",
                 "http://sh\x01op\t.test/page/offerlist.htm", "  共搜索到：3 个商品\r\n"},
        ShopCase{"ChineseHost", "http://店铺.test/", "http://店铺.test/page/offerlist.htm",
                 "  共搜索到：3 个商品\r\n"}),
    [](const ::testing::TestParamInfo<ShopCase>& info) { return std::string(info.param.name); });

// With no page count but 12 offers, the plan is one page, and that page is then read (pages_done
// 1).
TEST(AddToList, AShopWithoutPageCountButWithOffersIsPlannedAsOnePage) {
    Collection c;
    c.browser.default_page = first_page("12", "");
    type_address(c, ListingMode::Shop, "http://shop.test/");
    add_to_list(c.context());
    ASSERT_GE(c.log.size(), 2u);
    EXPECT_EQ(c.log[0], "  共搜索到：12 个商品\r\n");
    EXPECT_EQ(c.log[1], "  宝贝页码从第 1 页到第  1  页下载，总页码数是 1 页！\r\n");
    EXPECT_EQ(c.plan.last_page, 1);
    EXPECT_EQ(c.plan.pages_done, 1);  // the crawl read the page
}

// A fallback count of "0" logs two lines and stops after the first page. The last_page of 9 set
// beforehand is left untouched.
TEST(AddToList, AShopWhoseFallbackCountIsZeroEndsWithoutPlan) {
    Collection c;
    c.browser.default_page = first_page("", "", "0");
    type_address(c, ListingMode::Shop, "http://shop.test/");
    c.plan.last_page = 9;
    add_to_list(c.context());
    EXPECT_EQ(c.log, (std::vector<std::string>{"  共搜索到：0 个商品\r\n", "  该分类未识别到宝贝！\r\n"}));
    EXPECT_EQ(c.plan.last_page, 9);
    EXPECT_EQ(c.browser.navigations.size(), 1u);
}

// 35 pages give the first page plus 35 list pages, 36 navigations in all. 36 pages prompt once,
// and the unanswered prompt leaves only the first-page navigation.
TEST(AddToList, ThirtySixPagesPromptForARangeAndThirtyFiveDoNot) {
    for (const int pages : {35, 36}) {
        Collection c;
        c.browser.default_page = first_page("99", std::to_string(pages));
        type_address(c, ListingMode::Shop, "http://shop.test/");
        add_to_list(c.context());
        EXPECT_EQ(c.reporter.prompts, pages == 36 ? 1 : 0) << pages;
        // A prompt left without a range reads no list page.
        EXPECT_EQ(c.browser.navigations.size(), pages == 36 ? 1u : 36u) << pages;
    }
}

struct ListCase {
    const char* name;
    const char* address;
    KeyKind kind;
    const char* key;  // "" when the address is refused
};

class ListKeyTest : public ::testing::TestWithParam<ListCase> {};

// With a key, the typed address is read first and then list page 1 as list_page_address builds it
// from the plan.
TEST_P(ListKeyTest, FindsTheCategoryKey) {
    const ListCase& p = GetParam();
    Collection c;
    c.browser.default_page = first_page("1", "1");
    type_address(c, ListingMode::List, p.address);
    add_to_list(c.context());
    EXPECT_EQ(c.plan.category_key, p.key);
    if (std::string(p.key).empty()) {
        EXPECT_EQ(c.log, std::vector<std::string>{"  分类地址输入不正确，未识别到宝贝！\r\n"});
        EXPECT_TRUE(c.browser.navigations.empty());
        return;
    }
    EXPECT_EQ(c.plan.key_kind, p.kind);
    ASSERT_EQ(c.browser.navigations.size(), 2u);
    EXPECT_EQ(c.browser.navigations[0], p.address);
    EXPECT_EQ(c.browser.navigations[1], list_page_address(c.mode, c.plan, 1));
}

// scid is taken only between an "&" and a following "&": first or last in the query, it is
// refused. A category-77 path wins over scid. offerlist_9 and keywords addresses are kept whole
// after trimming the outer spaces. Upper-case SCID is not recognized.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ListKeyTest,
    ::testing::Values(
        ListCase{"ScidInTheMiddle", "http://s.test/search.htm?a=1&scid=123&b=2", KeyKind::Scid, "123"},
        ListCase{"ScidFirst", "http://s.test/search.htm?scid=123&b=2", KeyKind::Scid, ""},
        ListCase{"ScidLast", "http://s.test/search.htm?a=1&scid=123", KeyKind::Scid, ""},
        ListCase{"CatId", "http://s.test/search.htm?x=1&catId=88&y=2", KeyKind::CatId, "88"},
        ListCase{"ScidAndCategoryPath", "http://s.test/category-77.htm?a=1&scid=5&b", KeyKind::CatId, "77"},
        ListCase{"OfferlistPath", "http://s.test/page/offerlist_9.htm", KeyKind::WholeAddress,
                 "http://s.test/page/offerlist_9.htm"},
        ListCase{"Keywords", " http://s.test/search.htm?keywords=x ", KeyKind::WholeAddress,
                 "http://s.test/search.htm?keywords=x"},
        ListCase{"NoKey", "http://s.test/page/offerlist.htm", KeyKind::None, ""},
        ListCase{"ScidWrongCase", "http://s.test/search.htm?a=1&SCID=1&b", KeyKind::None, ""}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// In List mode an empty first page still ends with exactly one line: the shop-address failure text
// followed by "1".
TEST(AddToList, AListWhoseFirstPageIsEmptyLogsTheListFailure) {
    Collection c;
    c.browser.default_page = "";
    type_address(c, ListingMode::List, "http://127.0.0.1:1/search.htm?a=1&scid=5&b");
    add_to_list(c.context());
    EXPECT_EQ(c.log, std::vector<std::string>{"  店铺地址输入不正确，未识别到宝贝！1\r\n"});
}

// on_navigate runs during each of the three reads (the first page and two list pages). The nested
// click during the first read must be refused without reading anything.
TEST(AddToList, TheButtonIsDisabledWhileItRunsAndASecondClickIsRefused) {
    Collection c;
    c.browser.default_page = first_page("1", "2");
    type_address(c, ListingMode::Shop, "http://shop.test/");
    std::vector<bool> enabled_during;
    c.browser.on_navigate = [&c, &enabled_during] {
        enabled_during.push_back(c.reporter.button_enabled);
        if (enabled_during.size() == 1) {
            add_to_list(c.context());  // a click while the first page loads
        }
    };
    add_to_list(c.context());
    EXPECT_EQ(enabled_during, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(c.reporter.button_enabled);
    EXPECT_FALSE(c.busy.collection_running);
    EXPECT_EQ(c.browser.navigations.size(), 3u) << "the second click read nothing";

    // A generation run that is in progress when the crawl ends keeps the button disabled.
    c.browser.on_navigate = [&c] { c.busy.generation_running = true; };
    add_to_list(c.context());
    EXPECT_FALSE(c.reporter.button_enabled);
    c.busy.generation_running = false;
    EXPECT_TRUE(add_button_allowed(c.busy));
}

// Whatever the box holds, a click ends with one line. (Every address that could be fetched names the
// loopback address, where nothing listens on port 1.)
TEST(AddToList, AddressesOfAnyShapeEndWithOneLine) {
    // Every pairing of three modes with eight addresses, including a 10000-character one, is tried
    // with an empty page. Each must log one line and add no rows and no counts.
    const std::string long_address = "http://127.0.0.1:1/" + std::string(10000, 'a') + "&scid=1&";
    for (const ListingMode mode : {ListingMode::Single, ListingMode::List, ListingMode::Shop}) {
        for (const std::string& address :
             {std::string("   x"), long_address, std::string("ftp://127.0.0.1:1/a&scid=1&"),
              std::string("http://127.0.0.1:1/\x01\x02/&catId=\x7f&"),
              std::string("http://127.0.0.1:1/offerlist_?"),
              std::string("http://127.0.0.1:1/\xB5\xEA\xC6\xCC"), std::string("http://[::1]:1/category-.x"),
              std::string("javascript:alert(1)")}) {
            Collection c;
            c.browser.default_page = "";
            type_address(c, mode, address);
            add_to_list(c.context());
            EXPECT_EQ(c.log.size(), 1u) << address.substr(0, 40);
            EXPECT_EQ(c.items.row_count(), 0);
            EXPECT_TRUE(c.reporter.counts.empty());
        }
    }
}

// One row is already listed. The 40-page shop prompts, and the answer checks that last_page is 40
// and applies the range 39 to 40, so only those two list pages follow the first page, each
// addressed with "?&pageNum=".
TEST(AddToList, AnAcceptedRangeNarrowsTheCrawlAndCountsIncludeTheRowsAlreadyListed) {
    Collection c;
    c.items.append(itemlist::ItemRow{"old", "1", "http://shop.test/offer/1.html", "1"});
    c.browser.default_page = first_page("400", "40");
    c.reporter.answer_range = [](ListingPlan& plan) {
        EXPECT_EQ(plan.last_page, 40);
        return apply_page_range("39", "40", plan) == PageRangeVerdict::Accepted;
    };
    type_address(c, ListingMode::Shop, "http://shop.test/");
    add_to_list(c.context());
    EXPECT_EQ(c.reporter.prompts, 1);
    ASSERT_EQ(c.browser.navigations.size(), 3u);
    EXPECT_EQ(c.browser.navigations[1], "http://shop.test/page/offerlist.htm?&pageNum=39");
    EXPECT_EQ(c.browser.navigations[2], "http://shop.test/page/offerlist.htm?&pageNum=40");
    // The fake pages hold no offers: the list keeps its one row, and that is the count every page reports.
    EXPECT_EQ(c.reporter.counts, (std::vector<int>{1, 1}));
    EXPECT_EQ(c.log.back(), "  宝贝下载完成 【共提取了：  1  个宝贝】\r\n");
}

}  // namespace
}  // namespace quorvane::listing
