// CollectionReporter: what the listing collection needs of the program around it, and nothing more. The
// desktop program shows it in the window (WindowCollectionReporter), the command-line program writes log
// lines to standard output and answers the page-range question from its arguments, tests record it.
//
// Every call comes from the thread that runs the collection (the window thread in the desktop program),
// one at a time.
#pragma once

#include <string_view>

#include "listing/listing_plan.h"

namespace quorvane::listing {

class CollectionReporter {
  public:
    virtual ~CollectionReporter() = default;

    // One line of the operation log: `text` is what follows the date-time text (GBK, ending with CR LF);
    // the reporter puts the date-time in front.
    virtual void log_line(std::string_view text) = 0;

    // Rows were appended to the item list, which now holds `row_count` rows: the count beside the list
    // follows.
    virtual void rows_added(int row_count) = 0;

    // Whether "添加到列表" may be clicked now (the rule of busy_state.h decides).
    virtual void add_button_enabled(bool enabled) = 0;

    // The page-range prompt for a plan of plan.last_page pages (more than kPagesWithoutPrompt). True when a
    // range was accepted, the plan then narrowed by apply_page_range; false when none was, and nothing is
    // crawled.
    virtual bool ask_page_range(ListingPlan& plan) = 0;

    // The wait hook: runs while the collection waits (between rows, around pauses, while a page loads), so
    // a window stays responsive. Does nothing by default.
    virtual void keep_responsive() {}

    // Waits `milliseconds` while staying responsive. The default runs keep_responsive() every 10 ms and
    // sleeps in between.
    virtual void pause(int milliseconds);
};

}  // namespace quorvane::listing
