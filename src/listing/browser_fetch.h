// Reading a list page through the off-screen browser, watching for the marketplace's lock.
#pragma once

#include <string>
#include <string_view>

#include "listing/collection_context.h"

namespace quorvane::listing {

// The most cycles a browser fetch waits, and the fewest it takes when the page loaded sooner.
inline constexpr int kBrowserFetchMaxCycles = 16;
inline constexpr int kBrowserFetchMinCycles = 3;
inline constexpr int kPausesPerCycle = 5;

// The options of the collection's plain page fetches: the transport's page time-out, the reporter's wait
// hook while the caller waits.
transport::PageFetchOptions page_options(CollectionReporter& reporter);

// Navigates the browser to `address` and waits in cycles of five pauses ([NETWORK] browser_pause_ms each,
// spent in the reporter's pause, which keeps the window responsive). After each of cycles 1 to 15 the lock
// line is logged when the browser's title holds the security-check host, and the wait ends when the page is
// complete, the browser idle and at least 3 cycles have passed; at cycle 16 it ends whatever the browser
// holds. Returns the document's markup (GBK), or, when that is empty, fetch_page's body for the same address.
std::string fetch_via_browser(const CollectionContext& context, std::string_view address);

}  // namespace quorvane::listing
