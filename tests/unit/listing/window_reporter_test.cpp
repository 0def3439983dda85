/*
 * Checks the window reporter in two ways. Each kind of report must land in its own main-window
 * control. A full shop collection run through add_to_list with that reporter must ask for a page
 * range through the page-range window, driven by a script on a headless surface.
 */
#include "window/window_reporter.h"

#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "common/gbk_literal.h"
#include "common/stamps.h"
#include "listing/add_to_list.h"
#include "listing/page_range.h"
#include "support/headless_surface.h"
#include "ui/operation_log.h"
#include "window/page_range_window.h"

namespace quorvane::listing {
namespace {

using window::confirm_page_range;
using window::WindowCollectionReporter;

using namespace common::literals;
namespace mw = ui::main_window;
namespace pr = ui::page_range;

// The window's side of the port: each report lands in its control.
TEST(WindowCollectionReporter, ShowsEachReportInItsControl) {
    ui::HeadlessSurface surface;
    WindowCollectionReporter reporter(surface);

    reporter.log_line("  共搜索到：3 个商品\r\n"_gbk);
    const std::string log = surface.read_text(mw::kLogBox);
    EXPECT_TRUE(log.ends_with("  共搜索到：3 个商品\r\n"_gbk));
    // rfind at position 0 is a starts-with test against the first four characters of the current
    // date-time text.
    EXPECT_EQ(log.rfind(common::log_time_now().substr(0, 4), 0), 0u) << "the date-time text comes first";

    reporter.add_button_enabled(false);
    EXPECT_TRUE(surface.read_flag(mw::kAddButton, ui::FlagProperty::Disabled));
    reporter.add_button_enabled(true);
    EXPECT_FALSE(surface.read_flag(mw::kAddButton, ui::FlagProperty::Disabled));
}

// A whole shop collection shown in a headless window, the page-range window answered as a user would: a
// refused range first (the window shows why and stays), then 39 to 40.
TEST(WindowCollectionReporter, AShopCollectionInTheWindowAsksThroughThePageRangeWindow) {
    testing::Collection c;
    // Every address is served this count page: 400 offers over 40 pages and no offer blocks. The
    // 40 pages trigger the range prompt, and each page read adds no rows.
    c.browser.default_page =
        "<HTML>共 <EM class=\"num offer-count\">400</em>条<em class=page-count>40</em>页</HTML>"_gbk;
    ui::HeadlessSurface surface;
    WindowCollectionReporter reporter(surface);
    std::vector<std::string> refusals;
    surface.set_click_handler(pr::kConfirmButton, [&] { confirm_page_range(surface, c.plan); });
    // The script first tries 1 to 40, a span of 39, which is refused. It records the message, then
    // changes only the first box to 39 and confirms again.
    surface.on_window_opened(ui::windows::kPageRange, [&](ui::HeadlessSurface& s) {
        s.write_text(pr::kFirstPageBox, "1");
        s.write_text(pr::kLastPageBox, "40");
        s.click(pr::kConfirmButton);
        refusals.push_back(common::gbk_to_utf8(s.read_text(pr::kMessage)));
        s.write_text(pr::kFirstPageBox, "39");
        s.click(pr::kConfirmButton);
    });
    bool disabled_while_reading = false;
    // Records the add button's state at each navigation; the check sees the state from the last
    // navigation.
    c.browser.on_navigate = [&] {
        disabled_while_reading = surface.read_flag(mw::kAddButton, ui::FlagProperty::Disabled);
    };

    // The context is built by hand so that the window reporter takes the place of the fixture's
    // recording reporter.
    add_to_list({reporter, c.items, c.transport, c.browser, c.settings, ListingMode::Shop,
                 "http://shop.test/", c.plan, c.busy});

    EXPECT_EQ(refusals, std::vector<std::string>{"超始页大于结束页或间隔大于35页！请修改！"});
    EXPECT_FALSE(surface.window_open(ui::windows::kPageRange));
    // One navigation comes before the chosen range, then pages 39 and 40 are read.
    ASSERT_EQ(c.browser.navigations.size(), 3u);
    EXPECT_EQ(c.browser.navigations.back(), "http://shop.test/page/offerlist.htm?&pageNum=40");
    EXPECT_TRUE(disabled_while_reading);
    EXPECT_FALSE(surface.read_flag(mw::kAddButton, ui::FlagProperty::Disabled));
    EXPECT_EQ(c.items.row_count(), 0);
    EXPECT_TRUE(surface.read_text(mw::kLogBox).ends_with("  宝贝下载完成 【共提取了：  0  个宝贝】\r\n"_gbk));
}

}  // namespace
}  // namespace quorvane::listing
