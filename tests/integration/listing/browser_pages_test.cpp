// The headless browser on the pages that trip a naive reader, through the collection's cycles: a
// byte-order mark, a late meta charset, 200,000 unclosed tags, a meta refresh to the lock page, and a
// server that never answers.
#include "support/browser_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "catalogue.h"
#include "common/encoding.h"
#include "itemlist/item_list.h"
#include "listing/add_to_list.h"
#include "listing/browser_fetch.h"
#include "markup/headless_browser.h"
#include "support/catalogue_rows.h"
#include "support/silent_server.h"
#include "support/sim_collection.h"
#include "support/sim_process.h"
#include "transport/transport.h"

namespace quorvane::testing {
namespace {

const std::vector<std::string> kFlags = {"--seed", "17", "--shops", "6", "--offers-per-shop", "20"};
const std::string kLockLine = "  线程：1  阿里锁定，请换账号登陆或换IP或稍后再试！\r\n";

TEST(HeadlessBrowserPages, EachPageGivesTheRowsAndLinesABrowserGives) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    std::string error;
    const sim::Catalogue catalogue(*sim::parse_sim_options(kFlags, error), sim.port());
    for (const BrowserPageCase& c : browser_page_cases()) {
        SCOPED_TRACE(c.kind);
        // Pauses long enough for every page to load within the first cycle.
        SimCollection collection(sim, 60, 50);
        listing::add_to_list(
            collection.context(listing::ListingMode::List, browser_page_address(sim.host(c.shop), c.kind)));
        const sim::Shop& shop = catalogue.shops()[static_cast<std::size_t>(std::stoi(c.shop.substr(4)) - 1)];
        EXPECT_EQ(collection.items.rows(), catalogue_rows(catalogue, shop.offers, 0, c.rows));
        EXPECT_EQ(collection.lines_with(kLockLine), c.lock_lines);
        if (c.rows > 0) {
            EXPECT_EQ(collection.log.back(),
                      "  宝贝下载完成 【共提取了：  " + std::to_string(c.rows) + "  个宝贝】\r\n");
        }
    }
}

// A server that never answers: the browser's own load runs on while the cycles pass, the page is read after
// the last of them, finds no document and falls back to the plain request, whose time-out (3 s) ends it;
// the browser's load ends at its own page time-out with no document.
TEST(HeadlessBrowserPages, ASilentServerFallsBackToThePlainRequestAfterTheLastCycle) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    SimCollection c(sim, 3, 5);
    // A page that loads first, so that an old document is there to be mistaken for the new one.
    EXPECT_NE(listing::fetch_via_browser(c.context(listing::ListingMode::List),
                                         browser_page_address(sim.host("shop1"), "bom-none")),
              "");
    const auto start = std::chrono::steady_clock::now();
    const std::string markup =
        listing::fetch_via_browser(c.context(listing::ListingMode::List),
                                   "http://127.0.0.1:" + std::to_string(silent.port()) + "/p.htm");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(markup, transport::page_timeout_message());
    // 16 cycles of 25 ms, then the 3 s of the plain request; no page time-out of the browser before them.
    EXPECT_GE(took, std::chrono::seconds(3));
    EXPECT_LT(took, std::chrono::seconds(20));
    // The browser's own load runs under the same page time-out and began before the plain request: it ends
    // timed out, with no document, and the browser is idle again.
    c.browser.wait_until_loaded();
    EXPECT_TRUE(c.browser.ready());
    EXPECT_FALSE(c.browser.busy());
    EXPECT_EQ(c.browser.document_markup(), "");
    EXPECT_EQ(c.browser.title(), "http://127.0.0.1:" + std::to_string(silent.port()) + "/p.htm");
}

}  // namespace
}  // namespace quorvane::testing
