// The list-page crawler: reads the plan's pages one after another through the off-screen browser and turns
// every offer on them into a row of the item list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "itemlist/item_row.h"
#include "listing/collection_context.h"

namespace quorvane::listing {

// The address of list page `page_number` of the plan: the shop's offer list in shop mode; in list mode the
// category's search page by its scid or catId key, or the whole list address with "?&pageNum=n". "" for a
// combination that has no list pages (no mode, or list mode without a key).
std::string list_page_address(ListingMode mode, const ListingPlan& plan, int page_number);

// What one list page yields.
struct PageOffers {
    std::vector<itemlist::ItemRow> rows;  // in page order
    std::string label;                    // the label of the template used; "" when none found offers
};

// The offers of one page's text: the text is cut before "分页器&quot" (exact case); the first of the page
// templates whose offer pattern matches is used; prices are paired with offers by position (an offer
// without a price of the same ordinal gets none); an offer whose address has no "offer/"..".html" id
// gives no row.
PageOffers extract_page_offers(std::string_view page_text);

// Reads pages pages_done + 1 to last_page of the plan (re-read before every page), appending a row to the
// item list for every offer the context's skip list does not leave off and logging progress (the counts are
// the whole list's); pages_done advances as each page starts. `thread_number` only names the thread in the
// log lines. The reporter's wait hook runs after every page and every row, and it hears of the rows once a
// page is done.
void crawl_list_pages(const CollectionContext& context, int thread_number);

}  // namespace quorvane::listing
