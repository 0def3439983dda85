/*
 * Drives the page-range window over a listing plan: confirm_page_range applies the two boxes'
 * texts through listing::apply_page_range and closes the window only when the range is accepted.
 * prompt_page_range opens the window modally and reads the plan's range_pending flag once it
 * returns.
 */
#include "window/page_range_window.h"

#include "listing/page_range.h"

namespace quorvane::window {

namespace pr = ui::page_range;

bool confirm_page_range(ui::WindowSurface& surface, listing::ListingPlan& plan) {
    const listing::PageRangeVerdict verdict = listing::apply_page_range(
        surface.read_text(pr::kFirstPageBox), surface.read_text(pr::kLastPageBox), plan);
    if (verdict != listing::PageRangeVerdict::Accepted) {
        surface.write_text(pr::kMessage, listing::page_range_message(verdict));
        surface.write_flag(pr::kMessage, ui::FlagProperty::Visible, true);
        return false;
    }
    surface.write_flag(pr::kMessage, ui::FlagProperty::Visible, false);
    surface.close_window(ui::windows::kPageRange);
    return true;
}

bool prompt_page_range(ui::WindowSurface& surface, listing::ListingPlan& plan) {
    if (plan.last_page <= listing::kPagesWithoutPrompt) {
        return true;
    }
    // Set before the modal call; if it is still set when the call returns, no range was accepted,
    // and it is reset so the plan is not left pending.
    plan.range_pending = true;
    surface.open_window(ui::windows::kPageRange, true);
    if (plan.range_pending) {
        plan.range_pending = false;
        return false;
    }
    return true;
}

}  // namespace quorvane::window
