// What the listing collection works with: where it reports, the item list its rows go to, the transport,
// the off-screen browser, the settings, and the process-wide plan and busy flags (AppState's). The mode and
// the address are values taken when "添加到列表" is clicked.
#pragma once

#include <string>

#include "itemlist/item_list.h"
#include "listing/busy_state.h"
#include "listing/collection_reporter.h"
#include "listing/listing_plan.h"
#include "listing/skip_list.h"
#include "markup/browser_engine.h"
#include "settings/settings.h"
#include "transport/transport.h"

namespace quorvane::listing {

struct CollectionContext {
    CollectionReporter& reporter;
    itemlist::ItemList& items;
    transport::Transport& transport;
    markup::BrowserEngine& browser;
    const settings::Settings& settings;  // endpoints (offer-detail and security-check hosts), browser pause
    ListingMode mode = ListingMode::None;
    std::string address;  // the address box's text (GBK), as typed
    ListingPlan& plan;
    BusyState& busy;
    // The offers to leave off the list (the copy history's, when skipping copied offers is on); null:
    // every offer found is appended, as always.
    SkipList* skip = nullptr;
};

}  // namespace quorvane::listing
