/*
 * Checks the list-page templates: their labels in order, which template a rendered sample page
 * selects, and whether that template's offer and price patterns find every sample offer's address,
 * title and price in order. find_with runs one template's two patterns over the markup.
 * selected_template applies the first-match rule over all templates and returns a 1-based number.
 */
#include "listing/page_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "markup/html_page.h"
#include "pattern/page_regex.h"
#include "support/list_pages.h"

namespace quorvane::listing {
namespace {

using common::literals::operator""_gbk;
using testing::ListPageLayout;

struct FoundOffers {
    std::vector<std::string> addresses;
    std::vector<std::string> titles;
    std::vector<std::string> prices;
};

// Offer matches give the address in group 1 and the title in group 2, and price matches give the
// price in group 1. The two lists are filled separately, so their lengths can differ.
FoundOffers find_with(const PageTemplate& page_template, const std::string& markup) {
    FoundOffers found;
    pattern::PageRegex offers;
    pattern::PageRegex prices;
    EXPECT_TRUE(offers.compile(page_template.offer_pattern, false));
    EXPECT_TRUE(prices.compile(page_template.price_pattern, false));
    for (const auto& match : offers.search_all(markup)) {
        found.addresses.push_back(pattern::PageRegex::group_text(match, markup, 1));
        found.titles.push_back(pattern::PageRegex::group_text(match, markup, 2));
    }
    for (const auto& match : prices.search_all(markup)) {
        found.prices.push_back(pattern::PageRegex::group_text(match, markup, 1));
    }
    return found;
}

// The templates are tried in order; the first whose offer pattern finds anything is the page's template.
int selected_template(const std::string& markup) {
    const auto& templates = page_templates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (!find_with(templates[i], markup).addresses.empty()) {
            return static_cast<int>(i) + 1;
        }
    }
    // 0 means no template found an offer.
    return 0;
}

void expect_all_offers(const FoundOffers& found, const std::vector<testing::SampleOffer>& offers) {
    // Both counts are asserted first, so the loop's indexing stays in range. Found titles are
    // compared with the GBK form of the UTF-8 sample titles.
    ASSERT_EQ(found.addresses.size(), offers.size());
    ASSERT_EQ(found.prices.size(), offers.size());
    for (std::size_t i = 0; i < offers.size(); ++i) {
        EXPECT_EQ(found.addresses[i], offers[i].address);
        EXPECT_EQ(found.titles[i], common::utf8_to_gbk(offers[i].title));
        EXPECT_EQ(found.prices[i], offers[i].price);
    }
}

TEST(PageTemplatesTest, LabelsInOrder) {
    const auto& templates = page_templates();
    ASSERT_EQ(templates.size(), 4u);
    EXPECT_EQ(templates[0].label, "普通"_gbk);
    EXPECT_EQ(templates[1].label, "旺铺"_gbk);
    EXPECT_EQ(templates[2].label, "店铺街"_gbk);
    EXPECT_EQ(templates[3].label, "新天猫"_gbk);
}

struct LayoutCase {
    const char* name;
    ListPageLayout layout;
    int expected_template;
};

class RenderedListPageTest : public ::testing::TestWithParam<LayoutCase> {};

// Three sample offers are rendered in the case's layout. The chosen template's number is checked,
// and then that template, at index number - 1, must find all three offers with their prices.
TEST_P(RenderedListPageTest, ItsTemplateIsChosenAndFindsEveryOfferAndPrice) {
    const LayoutCase& c = GetParam();
    const auto offers = testing::sample_offers(3);
    const std::string markup = markup::render_html(testing::list_page_html(c.layout, offers, 200)).markup;
    EXPECT_EQ(selected_template(markup), c.expected_template) << markup;
    expect_all_offers(find_with(page_templates()[static_cast<std::size_t>(c.expected_template - 1)], markup),
                      offers);
}

// The wangpu layout is left out here because template 1 also fits it and is tried first.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RenderedListPageTest,
    ::testing::Values(LayoutCase{"OrdinaryLegacyPage", ListPageLayout::ordinary, 1},
                      LayoutCase{"ShopStreetStandardsPage", ListPageLayout::shop_street, 3},
                      LayoutCase{"NewMallStandardsPage", ListPageLayout::new_mall, 4}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Template 1 finds every page template 2 finds, so template 2 is only ever tried on its own.
TEST(PageTemplatesTest, WangpuPatternOnItsOwn) {
    const auto offers = testing::sample_offers(3);
    const std::string markup =
        markup::render_html(testing::list_page_html(ListPageLayout::wangpu, offers, 200)).markup;
    // Template 2 finds every offer on a wangpu page, yet selection still returns 1.
    expect_all_offers(find_with(page_templates()[1], markup), offers);
    EXPECT_EQ(selected_template(markup), 1);
    // Without the second attribute the title block no longer fits template 2.
    const std::string ordinary =
        markup::render_html(testing::list_page_html(ListPageLayout::ordinary, offers, 200)).markup;
    EXPECT_TRUE(find_with(page_templates()[1], ordinary).addresses.empty());
}

// Neither legacy template finds anything on the shop-street or new-mall pages, which is why those
// pages fall through to templates 3 and 4.
TEST(PageTemplatesTest, StandardsPagesDoNotFitTheLegacyTemplates) {
    const auto offers = testing::sample_offers(2);
    for (ListPageLayout layout : {ListPageLayout::shop_street, ListPageLayout::new_mall}) {
        const std::string markup = markup::render_html(testing::list_page_html(layout, offers)).markup;
        EXPECT_TRUE(find_with(page_templates()[0], markup).addresses.empty());
        EXPECT_TRUE(find_with(page_templates()[1], markup).addresses.empty());
    }
}

}  // namespace
}  // namespace quorvane::listing
