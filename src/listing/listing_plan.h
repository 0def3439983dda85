// The collection mode and the plan of a shop or category crawl.
#pragma once

#include <string>

namespace quorvane::listing {

// The current collection mode: None until the user picks one of the navigation items 2 to 4. The window
// shows it through the address box's caption and placeholder (sidebar.h).
enum class ListingMode { None, Single, List, Shop };

enum class KeyKind : int { None = 0, Scid = 1, CatId = 2, WholeAddress = 3 };

struct ListingPlan {
    std::string shop_host;     // host of the shop
    std::string category_key;  // list mode: the category's key
    KeyKind key_kind = KeyKind::None;
    int last_page = 0;   // last list page to read
    int pages_done = 0;  // pages read so far; the crawl continues with page pages_done + 1
    // True while the page-range prompt is open and no range has been accepted; an accepted range clears
    // it. Still true after the prompt closed means it was left without a range, and nothing is crawled.
    bool range_pending = false;
};

}  // namespace quorvane::listing
