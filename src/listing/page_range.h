// The page-range prompt "待列出宝贝数量太多！": above 35 pages the user picks the range to read this time.
#pragma once

#include <string>
#include <string_view>

#include "listing/listing_plan.h"

namespace quorvane::listing {

// The prompt's own texts (UTF-8): the explanation and the captions before the first and the last page.
inline constexpr std::string_view kPageRangeExplanation =
    "一次性列出宝贝太多有可能引起阿里锁定IP！请输入本次列出的宝贝的起始和结尾页码！建议间隔不超过35页！\r\n";
inline constexpr std::string_view kPageRangeFromCaption = "从";
inline constexpr std::string_view kPageRangeToCaption = "至";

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

}  // namespace quorvane::listing
