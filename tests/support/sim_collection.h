// A listing collection against the sim, for the integration tests: the program's transport and headless
// browser pointed at the sim's offer-detail and security-check hosts, the item list the rows go to, and a
// reporter that keeps the log lines (UTF-8, without the date-time text) and the last row count and answers
// the page-range prompt with a script (none: the prompt is cancelled).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "itemlist/item_list.h"
#include "listing/collection_context.h"
#include "markup/headless_browser.h"
#include "settings/settings.h"
#include "support/sim_process.h"
#include "transport/transport.h"

namespace quorvane::testing {

struct CollectionLog : listing::CollectionReporter {
    void log_line(std::string_view text) override;
    void rows_added(int row_count) override { count = row_count; }
    void add_button_enabled(bool) override {}
    bool ask_page_range(listing::ListingPlan& plan) override;

    std::vector<std::string> log;
    int count = 0;
    int prompts = 0;
    std::function<bool(listing::ListingPlan&)> answer_range;
};

struct SimCollection {
    // Each cycle of the collection pauses `browser_pause_ms`, so that a page loading on the browser's
    // thread is read within the cycles a page may take.
    explicit SimCollection(const SimProcess& sim, int page_timeout_seconds = 60, int browser_pause_ms = 20);

    listing::CollectionContext context(listing::ListingMode mode, const std::string& address = {});
    // "添加到列表" in `mode` with `address` in the address box.
    void collect(listing::ListingMode mode, const std::string& address);
    // How many log lines are exactly `text`.
    std::size_t lines_with(const std::string& text) const;

    CollectionLog reporter;
    itemlist::ItemList items;
    transport::Transport transport;
    markup::HeadlessBrowser browser;
    settings::Settings settings;
    listing::ListingPlan plan;
    listing::BusyState busy;
    std::vector<std::string>& log = reporter.log;
};

}  // namespace quorvane::testing
