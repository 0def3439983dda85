// The page-range prompt "待列出宝贝数量太多！": above 35 pages the user picks the range to read this time.
#pragma once

#include "listing/listing_plan.h"
#include "ui/window_surface.h"

namespace quorvane::listing {

// A plan of more pages than this asks for a range first.
inline constexpr int kPagesWithoutPrompt = 35;
// The last page of a range lies at most this far above its first.
inline constexpr int kMaxRangeSpan = 35;

// The click handler of the prompt's 按钮1 ("确定"). Reads the two boxes (text that is not a number counts
// as 0) and checks them against plan.last_page: an invalid page shows "起始页或结束页输入有误！请修改！"
// in 标签4, a reversed or too wide range "超始页大于结束页或间隔大于35页！请修改！"; the window stays
// open then. A valid range hides 标签4, narrows the plan (last_page = last, pages_done = first - 1,
// range_pending cleared) and closes the window. True when the range was accepted.
bool confirm_page_range(ui::WindowSurface& surface, ListingPlan& plan);

// When the plan has more than 35 pages, shows the prompt as a modal window and returns once it is closed.
// True when the crawl may go on: no prompt was needed, or a range was accepted. (A window can only be left
// with a valid range; a scripted surface can close it without one, and then nothing is crawled.)
bool prompt_page_range(ui::WindowSurface& surface, ListingPlan& plan);

}  // namespace quorvane::listing
