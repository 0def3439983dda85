// The click handler of "添加到列表": classifies the address typed in the box by the current mode and
// collects its offers into the item list.
#pragma once

#include "listing/collection_context.h"

namespace quorvane::listing {

// Single mode fetches the offer page (context.address) and appends one row. Shop and list modes read the
// first list page through the browser, log the offer and page counts, fix the plan, ask the reporter for a
// page range above 35 pages, and crawl. A blank address, or no mode, does nothing; every failure ends with
// one log line. While it runs the reporter hears that "添加到列表" may not be clicked and a second call
// returns at once; at its end the button follows the rule of add_button_allowed. With a skip list, offers
// it holds are not appended and the collection ends with the line "已跳过 N 个已复制过的宝贝".
void add_to_list(const CollectionContext& context);

}  // namespace quorvane::listing
