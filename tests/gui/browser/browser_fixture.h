// What the browser tests share: a window surface that runs the Qt event loop while the collection waits,
// and one collection set up against the sim with either browser engine.
#pragma once

#include <QWebEngineProfile>
#include <memory>
#include <string>
#include <vector>

#include "gui/browser/browser_profile.h"
#include "gui/browser/cookie_bridge.h"
#include "gui/browser/web_engine_browser.h"
#include "itemlist/item_list.h"
#include "listing/busy_state.h"
#include "listing/collection_context.h"
#include "listing/listing_plan.h"
#include "markup/headless_browser.h"
#include "settings/settings.h"
#include "support/headless_surface.h"
#include "support/sim_process.h"
#include "transport/transport.h"
#include "window/window_reporter.h"

namespace quorvane::testing {

// The in-memory surface, with the Qt event loop running whenever the logic processes window events.
class PumpingSurface : public ui::HeadlessSurface {
  public:
    void process_events() override;
    void process_events_for(int milliseconds) override;
};

// Runs the Qt event loop until `done` holds or `timeout_ms` passed; true when it holds.
bool wait_until(const std::function<bool()>& done, int timeout_ms);

enum class Engine { headless, web };

// One program's collection: surface and the window's reporter on it, the item list, transport (with a
// cookie file when given), browser engine; for the web engine also the profile and the cookie bridge.
struct Collection {
    Collection(const SimProcess& sim, Engine engine, std::string cookie_file = {},
               int page_timeout_seconds = 60);
    ~Collection();

    // "添加到列表" in the given mode for the address (ASCII).
    void collect(listing::ListingMode mode, const std::string& address);
    // The collection's context for a mode and an address typed into the box.
    listing::CollectionContext context(listing::ListingMode mode = listing::ListingMode::None,
                                       const std::string& address = {});
    std::size_t lines_with(const std::string& text) const;

    PumpingSurface surface;
    window::WindowCollectionReporter reporter{surface};
    itemlist::ItemList items;
    transport::Transport transport;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<gui::browser::CookieBridge> bridge;
    std::unique_ptr<markup::BrowserEngine> browser;
    settings::Settings settings;
    listing::ListingPlan plan;
    listing::BusyState busy;
    std::vector<std::string> log;  // UTF-8 log lines without their date and time
};

}  // namespace quorvane::testing
