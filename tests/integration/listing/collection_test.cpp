// Listing collection against the sandbox marketplace: "添加到列表" in each mode through the headless
// browser, with the page-range prompt, the lock page reached through a redirect, and the login cookie.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue.h"
#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "itemlist/item_list.h"
#include "listing/add_to_list.h"
#include "listing/page_range.h"
#include "markup.h"
#include "markup/headless_browser.h"
#include "support/catalogue_rows.h"
#include "support/sim_collection.h"
#include "support/sim_process.h"

namespace quorvane::testing {
namespace {

using namespace common::literals;

const std::vector<std::string> kFlags = {"--seed", "17", "--shops", "6", "--offers-per-shop", "20"};

sim::Catalogue catalogue_for(const SimProcess& sim, std::vector<std::string> flags = kFlags) {
    std::string error;
    const auto options = sim::parse_sim_options(flags, error);
    EXPECT_TRUE(options) << error;
    return sim::Catalogue(*options, sim.port());
}

// The rows a list of catalogue offers gives, in list order.
std::vector<itemlist::ItemRow> expected_rows(const sim::Catalogue& catalogue,
                                             const std::vector<std::size_t>& offers, std::size_t from = 0,
                                             std::size_t count = SIZE_MAX) {
    return catalogue_rows(catalogue, offers, from, count);
}

TEST(SimCollection, SingleOffersAreAddedAsOftenAsTheyAreEntered) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    const sim::Catalogue catalogue = catalogue_for(sim);
    SimCollection c(sim);
    // Offers 0 and 1 carry the two title forms.
    for (const std::size_t index : {0u, 1u, 0u}) {
        c.collect(listing::ListingMode::Single, catalogue.offer_address(catalogue.offers()[index]));
    }
    c.collect(listing::ListingMode::Single, "http://" + sim.host("detail") + "/offer/1.html");
    auto rows = c.items.rows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const sim::Offer& offer = catalogue.offers()[i == 1 ? 1 : 0];
        EXPECT_EQ(rows[i], (itemlist::ItemRow{common::utf8_to_gbk(sim::escape_markup(offer.title)), "",
                                              catalogue.offer_address(offer), offer.id}));
    }
    EXPECT_EQ(c.log, std::vector<std::string>{"  地址输入不正确，未识别到宝贝！\r\n"});
    EXPECT_EQ(c.reporter.count, 3);
}

TEST(SimCollection, WholeShopsOfEachPageKindGiveTheirCatalogue) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    const sim::Catalogue catalogue = catalogue_for(sim);
    // Shops 1 to 4: the classic page (template 1), shop street (3), new mall (4), classic with the
    // fall-back markers (template 1 again).
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE("shop " + std::to_string(number));
        const sim::Shop& shop = catalogue.shops()[static_cast<std::size_t>(number - 1)];
        SimCollection c(sim);
        c.collect(listing::ListingMode::Shop,
                  "http://" + sim.host("shop" + std::to_string(number)) + "/index.htm");
        EXPECT_EQ(c.items.rows(), expected_rows(catalogue, shop.offers));
        const std::string pages = std::to_string(shop.page_count());
        ASSERT_GE(c.log.size(), 2u);
        EXPECT_EQ(c.log[0], "  共搜索到：20 个商品\r\n");
        EXPECT_EQ(c.log[1],
                  "  宝贝页码从第 1 页到第  " + pages + "  页下载，总页码数是 " + pages + " 页！\r\n");
        EXPECT_EQ(c.log.back(), "  宝贝下载完成 【共提取了：  20  个宝贝】\r\n");
        EXPECT_EQ(c.plan.pages_done, shop.page_count());
    }
    // The shop without offers.
    SimCollection c(sim);
    c.collect(listing::ListingMode::Shop, "http://" + sim.host("shop6") + "/");
    EXPECT_EQ(c.log, (std::vector<std::string>{"  共搜索到：0 个商品\r\n", "  该分类未识别到宝贝！\r\n"}));
}

TEST(SimCollection, CategoriesByScidCatIdAndPathGiveTheirOffers) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    const sim::Catalogue catalogue = catalogue_for(sim);
    std::set<sim::CategoryKind> seen;
    for (const sim::Shop& shop : catalogue.shops()) {
        for (const sim::Category& category : shop.categories) {
            const std::string address = catalogue.category_address(shop, category);
            SCOPED_TRACE(address);
            SimCollection c(sim);
            c.collect(listing::ListingMode::List, address);
            EXPECT_EQ(c.items.rows(), expected_rows(catalogue, category.offers));
            seen.insert(category.kind);
            if (shop.number > 4) {
                break;  // the big shop's categories are read in the range test
            }
        }
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(SimCollection, AShopOfMoreThanThirtyFivePagesIsReadInTheChosenRange) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    const sim::Catalogue catalogue = catalogue_for(sim);
    const sim::Shop& big = catalogue.shops()[4];
    ASSERT_EQ(big.page_count(), 37);
    SimCollection c(sim);
    c.reporter.answer_range = [](listing::ListingPlan& plan) {
        EXPECT_EQ(plan.last_page, 37);
        // Refused first: beyond the last page.
        EXPECT_EQ(listing::apply_page_range("2", "40", plan), listing::PageRangeVerdict::InvalidPage);
        return listing::apply_page_range("2", "4", plan) == listing::PageRangeVerdict::Accepted;
    };
    c.collect(listing::ListingMode::Shop, "http://" + sim.host("shop5") + "/");
    EXPECT_EQ(c.reporter.prompts, 1);
    // Pages 2 to 4 of two offers each.
    EXPECT_EQ(c.items.rows(), expected_rows(catalogue, big.offers, 2, 6));
    EXPECT_EQ(c.log.back(), "  宝贝下载完成 【共提取了：  6  个宝贝】\r\n");
    EXPECT_EQ(c.lines_with("  线程：1  正在读取宝贝列表 第：  2 /4 页\r\n"), 1u);
}

// A list page of 10,000 offers and about 5 MB more, reached as a whole list address ("offerlist_").
TEST(SimCollection, AHugeListPageGivesAllItsOffers) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    SimCollection c(sim);
    // The program's own pause: the page must load within the 16 cycles a page may take.
    c.settings.network.browser_pause_ms = 200;
    c.collect(listing::ListingMode::List,
              "http://" + sim.host("shop1") + "/page/offerlist_bulk-10000-5000000.htm");
    ASSERT_EQ(c.items.row_count(), 10000);
    EXPECT_EQ(c.plan.key_kind, listing::KeyKind::WholeAddress);
    EXPECT_EQ(c.log.back(), "  宝贝下载完成 【共提取了：  10000  个宝贝】\r\n");
    const auto rows = c.items.rows();
    EXPECT_EQ(rows[9999].offer_id, common::text_between(rows[9999].address, "offer/", ".html"));
    EXPECT_FALSE(rows[9999].price.empty());
}

TEST(SimCollection, TheLockPageIsReportedAndTheLoginCookieBringsTheRowsBack) {
    std::vector<std::string> flags = kFlags;
    flags.insert(flags.end(), {"--lock-after", "2"});
    SimProcess sim(flags);
    ASSERT_TRUE(sim.running());
    const sim::Catalogue catalogue = catalogue_for(sim, flags);
    const std::string lock_line = "  线程：1  阿里锁定，请换账号登陆或换IP或稍后再试！\r\n";
    SimCollection c(sim);
    const std::string shop1 = "http://" + sim.host("shop1") + "/";
    c.collect(listing::ListingMode::Shop, shop1);
    // The first page and page 1 came through; pages 2 and 3 were sent to the security check, whose page
    // has no title, so the check sees its address: one lock line in each of the 3 cycles of each page.
    EXPECT_EQ(c.lines_with(lock_line), 6u);
    EXPECT_EQ(c.items.rows(), expected_rows(catalogue, catalogue.shops()[0].offers, 0, 8));

    // Once the user has logged in (the cookie lands in the store the browser shares), the pages come back.
    c.transport.fetch_page("http://" + sim.main_host() + "/__reset");
    transport::PageFetchOptions post;
    post.method = transport::RequestMethod::Post;
    post.body = "loginId=buyer&password=secret";
    post.extra_headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    c.transport.fetch_page("http://" + sim.host("login") + "/member/signin.htm", post);
    c.log.clear();
    c.items.clear();
    c.collect(listing::ListingMode::Shop, shop1);
    EXPECT_EQ(c.lines_with(lock_line), 0u);
    EXPECT_EQ(c.items.rows(), expected_rows(catalogue, catalogue.shops()[0].offers));
}

}  // namespace
}  // namespace quorvane::testing
