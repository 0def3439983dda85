/*
 * Checks the page-range rule two ways over one case table. The first way goes through the
 * page-range window on a headless surface with confirm_page_range. The second calls
 * apply_page_range and page_range_message directly. Both must give the same verdict and message,
 * and both must leave the plan untouched on a refusal. A separate test checks when
 * prompt_page_range opens the window at all.
 */
#include "listing/page_range.h"

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "support/headless_surface.h"
#include "window/page_range_window.h"

namespace quorvane::listing {
namespace {

using window::confirm_page_range;
using window::prompt_page_range;

namespace pr = ui::page_range;

struct RangeCase {
    const char* name;
    const char* first;
    const char* last;
    // The verdict is read from this field: an empty message means the case must be accepted.
    const char* message;  // UTF-8; "" when accepted
};

class ConfirmPageRangeTest : public ::testing::TestWithParam<RangeCase> {};

constexpr const char* kBadPage = "起始页或结束页输入有误！请修改！";
constexpr const char* kBadRange = "超始页大于结束页或间隔大于35页！请修改！";

// Accepting closes the window, hides the message, sets pages_done to first - 1 and last_page to
// last, and clears range_pending. Refusing leaves the window open with the message shown and the
// plan as it was.
TEST_P(ConfirmPageRangeTest, AcceptsOrExplains) {
    const RangeCase& c = GetParam();
    ui::HeadlessSurface surface;
    ListingPlan plan;
    plan.last_page = 40;
    plan.pages_done = 0;
    plan.range_pending = true;
    surface.open_window(ui::windows::kPageRange, false);
    surface.write_text(pr::kFirstPageBox, c.first);
    surface.write_text(pr::kLastPageBox, c.last);
    const bool accepted = confirm_page_range(surface, plan);
    const bool expect_accept = std::string(c.message).empty();
    EXPECT_EQ(accepted, expect_accept);
    EXPECT_EQ(surface.window_open(ui::windows::kPageRange), !expect_accept);
    EXPECT_EQ(surface.read_flag(pr::kMessage, ui::FlagProperty::Visible), !expect_accept);
    if (expect_accept) {
        EXPECT_EQ(plan.pages_done, std::stoi(c.first) - 1);
        EXPECT_EQ(plan.last_page, std::stoi(c.last));
        EXPECT_FALSE(plan.range_pending);
    } else {
        EXPECT_EQ(common::gbk_to_utf8(surface.read_text(pr::kMessage)), c.message);
        EXPECT_EQ(plan.last_page, 40);
        EXPECT_EQ(plan.pages_done, 0);
        EXPECT_TRUE(plan.range_pending);
    }
}

// With 40 pages, last minus first may be at most 35, so 1 to 36 passes and 1 to 37 does not. A
// last page over 40, or a first page equal to 40, is a bad page. So is any box that is empty, not
// a positive number, or too large. Leading blanks are skipped.
INSTANTIATE_TEST_SUITE_P(
    FortyPages, ConfirmPageRangeTest,
    ::testing::Values(RangeCase{"OneToThirtySix", "1", "36", ""},
                      RangeCase{"OneToThirtySeven", "1", "37", kBadRange},
                      RangeCase{"LastBeyondTotal", "5", "41", kBadPage},
                      RangeCase{"FirstIsTheTotal", "40", "40", kBadPage},
                      RangeCase{"LastTwo", "39", "40", ""}, RangeCase{"Reversed", "10", "5", kBadRange},
                      RangeCase{"Empty", "", "", kBadPage}, RangeCase{"NotNumbers", "a", "b", kBadPage},
                      RangeCase{"Zero", "0", "10", kBadPage}, RangeCase{"Negative", "-3", "10", kBadPage},
                      RangeCase{"Huge", "1", "99999999999999999999", kBadPage},
                      RangeCase{"LeadingBlanks", " 6", " 20", ""}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// The rule without a window: the verdict for each case matches what the window shows.
TEST_P(ConfirmPageRangeTest, TheRuleGivesTheSameVerdictWithoutAWindow) {
    const RangeCase& c = GetParam();
    ListingPlan plan;
    plan.last_page = 40;
    plan.pages_done = 0;
    // A fresh plan with no window open: only the verdict and the plan's two page fields are
    // compared.
    const PageRangeVerdict verdict = apply_page_range(c.first, c.last, plan);
    EXPECT_EQ(common::gbk_to_utf8(page_range_message(verdict)), c.message);
    EXPECT_EQ(verdict == PageRangeVerdict::Accepted, std::string(c.message).empty());
    if (verdict != PageRangeVerdict::Accepted) {
        EXPECT_EQ(plan.last_page, 40);
        EXPECT_EQ(plan.pages_done, 0);
    }
}

// A last page of 35 needs no range, so the call returns true without opening the window. At 36 the
// window opens, nothing enters a range, and the call returns false with the last page kept.
TEST(PromptPageRange, OnlyAPlanAboveThirtyFivePagesAsks) {
    ui::HeadlessSurface surface;
    int opened = 0;
    surface.on_window_opened(ui::windows::kPageRange, [&opened](ui::HeadlessSurface&) { ++opened; });
    ListingPlan plan;
    plan.last_page = 35;
    EXPECT_TRUE(prompt_page_range(surface, plan));
    EXPECT_EQ(opened, 0);
    plan.last_page = 36;
    EXPECT_FALSE(prompt_page_range(surface, plan));  // closed by the script without a range
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(plan.range_pending);
    EXPECT_EQ(plan.last_page, 36);
}

}  // namespace
}  // namespace quorvane::listing
