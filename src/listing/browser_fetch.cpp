/*
 * Page reads for the collection. page_options gives the transport a wait hook bound to the
 * reporter. fetch_via_browser drives the off-screen browser through timed pauses and falls back to
 * the transport when the browser yields no markup.
 */
#include "listing/browser_fetch.h"

#include "common/gbk_literal.h"
#include "common/gbk_text.h"

namespace quorvane::listing {

using namespace common::literals;

transport::PageFetchOptions page_options(CollectionReporter& reporter) {
    transport::PageFetchOptions options;
    // The hook captures the reporter by reference, so the options must not outlive it.
    options.wait_hook = [&reporter] { reporter.keep_responsive(); };
    return options;
}

std::string fetch_via_browser(const CollectionContext& context, std::string_view address) {
    CollectionReporter& reporter = context.reporter;
    const std::string& lock_host = context.settings.endpoints.security_check_host;
    const int pause_ms = context.settings.network.browser_pause_ms;
    context.browser.navigate(address);
    // Cycle 16 breaks before the lock and readiness checks, so at most 16 × 5 pauses pass. At
    // least 3 × 5 pauses pass even when the page is ready early.
    for (int cycle = 1;; ++cycle) {
        for (int pause = 0; pause < kPausesPerCycle; ++pause) {
            reporter.keep_responsive();
            reporter.pause(pause_ms);
            reporter.keep_responsive();
        }
        if (cycle == kBrowserFetchMaxCycles) {
            break;
        }
        reporter.keep_responsive();
        if (!lock_host.empty() && common::contains_text(context.browser.title(), lock_host)) {
            reporter.log_line("  线程：1  阿里锁定，请换账号登陆或换IP或稍后再试！\r\n"_gbk);
        }
        if (context.browser.ready() && !context.browser.busy() && cycle >= kBrowserFetchMinCycles) {
            break;
        }
    }
    std::string markup = context.browser.document_markup();
    if (!markup.empty()) {
        return markup;
    }
    return context.transport.fetch_page(address, page_options(reporter)).body;
}

}  // namespace quorvane::listing
