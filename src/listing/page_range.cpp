/*
 * Checks a typed page range against the plan, narrows the plan when the range passes, and gives
 * the prompt's message for each verdict.
 */
#include "listing/page_range.h"

#include <cstdint>

#include "common/gbk_literal.h"
#include "common/gbk_text.h"

namespace quorvane::listing {

using namespace common::literals;

PageRangeVerdict apply_page_range(std::string_view first_text, std::string_view last_text,
                                  ListingPlan& plan) {
    const std::int64_t first = common::text_to_int(first_text);
    const std::int64_t last = common::text_to_int(last_text);
    const std::int64_t total = plan.last_page;
    // With last_page 100: a first page of 0, text that is no number, or a first page of 100 are
    // all invalid, because the first page must lie below the last.
    if (last > total || first >= total || first <= 0 || last <= 0) {
        return PageRangeVerdict::InvalidPage;
    }
    // Checked only after validity: 10 to 45 passes (span 35), while 10 to 46 and 50 to 20 are
    // refused.
    if (last - first > kMaxRangeSpan || last < first) {
        return PageRangeVerdict::ReversedOrTooWide;
    }
    plan.last_page = static_cast<int>(last);
    // pages_done = first - 1 makes the crawl start on the first page.
    plan.pages_done = static_cast<int>(first - 1);
    plan.range_pending = false;
    return PageRangeVerdict::Accepted;
}

const std::string& page_range_message(PageRangeVerdict verdict) {
    static const std::string none;
    switch (verdict) {
        case PageRangeVerdict::InvalidPage:
            return "起始页或结束页输入有误！请修改！"_gbk;
        case PageRangeVerdict::ReversedOrTooWide:
            return "超始页大于结束页或间隔大于35页！请修改！"_gbk;
        case PageRangeVerdict::Accepted:
            break;
    }
    return none;
}

}  // namespace quorvane::listing
