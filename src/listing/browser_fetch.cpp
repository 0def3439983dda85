#include "listing/browser_fetch.h"

#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "ui/operation_log.h"

namespace quorvane::listing {

using namespace common::literals;

std::string fetch_via_browser(const CollectionContext& context, std::string_view address) {
    ui::WindowSurface& surface = context.surface;
    const std::string& lock_host = context.settings.endpoints.security_check_host;
    const int pause_ms = context.settings.network.browser_pause_ms;
    context.browser.navigate(address);
    for (int cycle = 1;; ++cycle) {
        for (int pause = 0; pause < kPausesPerCycle; ++pause) {
            surface.process_events();
            surface.process_events_for(pause_ms);
            surface.process_events();
        }
        if (cycle == kBrowserFetchMaxCycles) {
            break;
        }
        surface.process_events();
        if (!lock_host.empty() && common::contains_text(context.browser.title(), lock_host)) {
            ui::OperationLog(surface).log_line("  线程：1  阿里锁定，请换账号登陆或换IP或稍后再试！\r\n"_gbk);
        }
        if (context.browser.ready() && !context.browser.busy() && cycle >= kBrowserFetchMinCycles) {
            break;
        }
    }
    std::string markup = context.browser.document_markup();
    if (!markup.empty()) {
        return markup;
    }
    std::string fallback_address(address);
    return context.transport.fetch_page(surface, fallback_address);
}

}  // namespace quorvane::listing
