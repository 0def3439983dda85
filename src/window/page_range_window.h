// The page-range window "待列出宝贝数量太多！" (windows::kPageRange): the range rule of listing/page_range.h
// over the window's two boxes.
#pragma once

#include "listing/listing_plan.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// The click handler of the window's kConfirmButton ("确定"): applies the two boxes' texts. A refused range
// shows its message in kMessage and the window stays open; an accepted one hides kMessage and closes the
// window. True when the range was accepted.
bool confirm_page_range(ui::WindowSurface& surface, listing::ListingPlan& plan);

// The prompt as a window: when the plan has more than 35 pages, opens it modal and returns once it is
// closed. True when the crawl may go on: no prompt was needed, or a range was accepted. (A window can only
// be left with a valid range; a scripted surface can close it without one, and then nothing is crawled.)
bool prompt_page_range(ui::WindowSurface& surface, listing::ListingPlan& plan);

}  // namespace quorvane::window
