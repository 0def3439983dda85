// Every shop's and category's list pages, rendered as a browser engine hands them back and searched with
// the crawler's page templates, give exactly the offers and prices of the sim's catalogue.
#include <gtest/gtest.h>

#include "catalogue.h"
#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "listing/page_templates.h"
#include "markup.h"
#include "markup/html_page.h"
#include "pattern/page_regex.h"
#include "support/sim_client.h"

namespace quorvane::testing {
namespace {

using namespace common::literals;
using common::text_between;
using common::trim_blanks;

struct Row {
    std::string title, price, address, offer_id;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << common::gbk_to_utf8(row.title) << " | " << row.price << " | " << row.address;
}

// The page at `address`, rendered the way the headless browser engine renders it.
std::string rendered(const SimProcess& sim, const std::string& address) {
    const Reply reply = sim_get_address(sim, address);
    EXPECT_EQ(reply.status, 200) << address;
    return markup::render_html(common::gbk_to_utf8(reply.body)).markup;
}

// One list page as the crawler reads it: cut at the pager, the first template whose offer pattern finds
// anything, offers paired with prices by position. `label` receives the template's label.
std::vector<Row> rows_of_page(std::string page, std::string& label) {
    const std::size_t pager = page.find("分页器&quot"_gbk);
    if (pager != std::string::npos) {
        page.resize(pager);
    }
    std::vector<Row> rows;
    for (const listing::PageTemplate& candidate : listing::page_templates()) {
        pattern::PageRegex offers, prices;
        offers.compile(candidate.offer_pattern, false);
        prices.compile(candidate.price_pattern, false);
        const auto offer_matches = offers.search_all(page);
        if (offer_matches.empty()) {
            continue;
        }
        const auto price_matches = prices.search_all(page);
        label = candidate.label;
        for (std::size_t j = 0; j < offer_matches.size(); ++j) {
            Row row;
            row.address = pattern::PageRegex::group_text(offer_matches[j], page, 1);
            row.title = pattern::PageRegex::group_text(offer_matches[j], page, 2);
            row.price =
                j < price_matches.size() ? pattern::PageRegex::group_text(price_matches[j], page, 1) : "";
            row.offer_id = text_between(row.address, "offer/", ".html");
            if (!row.offer_id.empty()) {
                rows.push_back(row);
            }
        }
        break;
    }
    return rows;
}

// The rows a list of catalogue offers must give, in list order.
std::vector<Row> expected_rows(const sim::Catalogue& catalogue, const std::vector<std::size_t>& offers) {
    std::vector<Row> rows;
    for (std::size_t index : offers) {
        const sim::Offer& offer = catalogue.offers()[index];
        // Both rendered forms write "&" in text and attribute values as "&amp;".
        rows.push_back({common::utf8_to_gbk(sim::escape_markup(offer.title)), offer.price,
                        catalogue.offer_address(offer), offer.id});
    }
    return rows;
}

struct FirstPage {
    std::string offer_count;
    std::string page_count;
};

// The offer and page counts of a shop's first page, by the markers and fall-backs of the shop mode.
FirstPage shop_counts(const std::string& page) {
    FirstPage counts;
    counts.offer_count = trim_blanks(text_between(page, "offer-count\">", "</em>条"_gbk));
    if (counts.offer_count.empty()) {
        counts.offer_count = trim_blanks(text_between(page, "erinfo_wplist\">", "条</a>"_gbk));
    }
    counts.page_count = text_between(page, "<em class=page-count>", "</em>页"_gbk);
    if (counts.page_count.empty()) {
        counts.page_count = text_between(page, "<b class=ui-page-s-len>", "</b>");
    }
    if (counts.page_count.empty()) {
        counts.page_count = text_between(page, "<em class=\"page-count\">", "</em>页"_gbk);
    }
    return counts;
}

// The same for a category's first page, by the list mode's markers.
FirstPage category_counts(const std::string& page) {
    FirstPage counts;
    counts.offer_count = trim_blanks(text_between(page, "offer-count\">", "</em>条"_gbk));
    if (counts.offer_count.empty()) {
        counts.offer_count =
            trim_blanks(text_between(page, "共搜索到<em>"_gbk, "</span></em>个符合条件的产品"_gbk));
    }
    counts.page_count = text_between(page, "<em class=page-count>", "</em>页"_gbk);
    if (counts.page_count.empty()) {
        counts.page_count = text_between(page, "<em class=\"page-count\">", "</em>页"_gbk);
    }
    return counts;
}

// A category address as the list mode turns it into page addresses: its key, and the address of page n.
std::string category_page_address(const std::string& host, const std::string& entered, int n) {
    std::string key;
    int kind = 0;
    if (entered.find("scid=") != std::string::npos) {
        kind = 1;
        key = trim_blanks(text_between(entered, "&scid=", "&"));
    }
    if (entered.find("catId=") != std::string::npos) {
        kind = 2;
        key = trim_blanks(text_between(entered, "&catId=", "&"));
    }
    if (entered.find("category-") != std::string::npos) {
        kind = 2;
        key = trim_blanks(text_between(entered, "category-", "."));
    }
    if (entered.find("offerlist_") != std::string::npos || entered.find("keywords=") != std::string::npos) {
        kind = 3;
        key = trim_blanks(entered);
    }
    EXPECT_FALSE(key.empty()) << entered;
    const std::string number = std::to_string(n);
    switch (kind) {
        case 1:
            return "http://" + host + "/search.htm?&search=y&scid=" + key +
                   "&viewType=grid&orderType=_hotsell&pageNum=" + number;
        case 2:
            return "http://" + host + "/search.htm?&search=y&catId=" + key +
                   "&viewType=grid&orderType=_hotsell&pageNum=" + number;
        default:
            return key + "?&pageNum=" + number;
    }
}

TEST(SimListTemplates, EveryShopAndCategoryGivesTheCatalogue) {
    const std::vector<std::string> flags = {"--seed", "17", "--shops", "6", "--offers-per-shop", "20"};
    SimProcess sim(flags);
    ASSERT_TRUE(sim.running());
    std::string error;
    const auto options = sim::parse_sim_options(flags, error);
    ASSERT_TRUE(options) << error;
    const sim::Catalogue catalogue(*options, sim.port());

    const std::string expected_label[] = {"普通"_gbk, "店铺街"_gbk, "新天猫"_gbk, "普通"_gbk};
    for (const sim::Shop& shop : catalogue.shops()) {
        SCOPED_TRACE("shop " + std::to_string(shop.number));
        const std::string host = sim.host("shop" + std::to_string(shop.number));
        const FirstPage counts = shop_counts(rendered(sim, "http://" + host + "/page/offerlist.htm"));
        EXPECT_EQ(counts.offer_count, std::to_string(shop.offers.size()));
        if (shop.offers.empty()) {
            EXPECT_EQ(counts.page_count, "");  // planned as "该分类未识别到宝贝！": nothing to crawl
            continue;
        }
        ASSERT_EQ(common::text_to_int(counts.page_count), shop.page_count());

        std::vector<Row> rows;
        for (int n = 1; n <= shop.page_count(); ++n) {
            std::string label;
            const auto page_rows = rows_of_page(
                rendered(sim, "http://" + host + "/page/offerlist.htm?&pageNum=" + std::to_string(n)), label);
            EXPECT_EQ(label, expected_label[(shop.number - 1) % 4]) << "page " << n;
            rows.insert(rows.end(), page_rows.begin(), page_rows.end());
        }
        EXPECT_EQ(rows, expected_rows(catalogue, shop.offers));

        for (const sim::Category& category : shop.categories) {
            const std::string entered = catalogue.category_address(shop, category);
            SCOPED_TRACE(entered);
            const FirstPage category_first = category_counts(rendered(sim, entered));
            const std::string count_text = category_first.offer_count;
            // The list fall-back hands back the inner markup of its <em>, not just its number.
            EXPECT_NE(count_text.find(std::to_string(category.offers.size())), std::string::npos)
                << count_text;
            const int pages =
                static_cast<int>((category.offers.size() + shop.page_size - 1) / shop.page_size);
            ASSERT_EQ(common::text_to_int(category_first.page_count), pages);
            std::vector<Row> category_rows;
            for (int n = 1; n <= pages; ++n) {
                std::string label;
                const auto page_rows =
                    rows_of_page(rendered(sim, category_page_address(host, entered, n)), label);
                category_rows.insert(category_rows.end(), page_rows.begin(), page_rows.end());
            }
            EXPECT_EQ(category_rows, expected_rows(catalogue, category.offers));
        }
    }
}

}  // namespace
}  // namespace quorvane::testing
