// What the listing collection works with: the window, the transport, the off-screen browser, the settings,
// and the process-wide mode, plan and busy flags (AppState's). The handlers run on the window thread.
#pragma once

#include "listing/busy_state.h"
#include "listing/listing_plan.h"
#include "markup/browser_engine.h"
#include "settings/settings.h"
#include "transport/transport.h"
#include "ui/window_surface.h"

namespace quorvane::listing {

struct CollectionContext {
    ui::WindowSurface& surface;
    transport::Transport& transport;
    markup::BrowserEngine& browser;
    const settings::Settings& settings;  // endpoints (offer-detail and security-check hosts), browser pause
    const ListingMode& mode;
    ListingPlan& plan;
    BusyState& busy;
};

}  // namespace quorvane::listing
