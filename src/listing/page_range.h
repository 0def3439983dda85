// The page-range prompt "待列出宝贝数量太多！": above 35 pages the user picks the range to read this time.
#pragma once

#include <string>
#include <string_view>

#include "listing/listing_plan.h"
#include "ui/window_surface.h"

namespace quorvane::listing {

// A plan of more pages than this asks for a range first.
inline constexpr int kPagesWithoutPrompt = 35;
// The last page of a range lies at most this far above its first.
inline constexpr int kMaxRangeSpan = 35;

enum class PageRangeVerdict {
    Accepted,
    InvalidPage,        // a page outside 1..plan.last_page (the first must lie below it)
    ReversedOrTooWide,  // the last page before the first, or more than kMaxRangeSpan above it
};

// The range rule for the two page texts as typed (text that is not a number counts as 0), checked against
// plan.last_page. Accepted narrows the plan: last_page = last, pages_done = first - 1, range_pending
// cleared. A refused range leaves the plan as it was.
PageRangeVerdict apply_page_range(std::string_view first_text, std::string_view last_text, ListingPlan& plan);

// What the prompt shows for a refused range (GBK): "起始页或结束页输入有误！请修改！" or
// "超始页大于结束页或间隔大于35页！请修改！"; "" for Accepted.
const std::string& page_range_message(PageRangeVerdict verdict);

// The click handler of the prompt window's 按钮1 ("确定"): applies the two boxes' texts. A refused range
// shows its message in 标签4 and the window stays open; an accepted one hides 标签4 and closes the window.
// True when the range was accepted.
bool confirm_page_range(ui::WindowSurface& surface, ListingPlan& plan);

// The prompt as a window: when the plan has more than 35 pages, opens it modal and returns once it is
// closed. True when the crawl may go on: no prompt was needed, or a range was accepted. (A window can only
// be left with a valid range; a scripted surface can close it without one, and then nothing is crawled.)
bool prompt_page_range(ui::WindowSurface& surface, ListingPlan& plan);

}  // namespace quorvane::listing
