/*
 * Wires a listing collection to the sim. The constructor points the settings' offer-detail and
 * security-check hosts at the sim, context() bundles every part into a CollectionContext, and
 * collect() runs add_to_list on it.
 */
#include "support/sim_collection.h"

#include <algorithm>

#include "common/encoding.h"
#include "listing/add_to_list.h"

namespace quorvane::testing {

void CollectionLog::log_line(std::string_view text) {
    // Log lines arrive GBK-encoded and are kept as UTF-8.
    log.push_back(common::gbk_to_utf8(text));
}

bool CollectionLog::ask_page_range(listing::ListingPlan& plan) {
    ++prompts;
    // Every prompt is counted; without a script the answer is false, which cancels the range.
    return answer_range && answer_range(plan);
}

SimCollection::SimCollection(const SimProcess& sim, int page_timeout_seconds, int browser_pause_ms)
    : transport(transport::TransportSettings{.page_timeout_seconds = page_timeout_seconds}),
      browser(transport) {
    settings.endpoints.offer_detail_host = sim.host("detail");
    settings.endpoints.security_check_host = sim.host("sec");
    settings.network.browser_pause_ms = browser_pause_ms;
}

listing::CollectionContext SimCollection::context(listing::ListingMode mode, const std::string& address) {
    return {reporter, items, transport, browser, settings, mode, address, plan, busy};
}

void SimCollection::collect(listing::ListingMode mode, const std::string& address) {
    listing::add_to_list(context(mode, address));
}

std::size_t SimCollection::lines_with(const std::string& text) const {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), text));
}

}  // namespace quorvane::testing
