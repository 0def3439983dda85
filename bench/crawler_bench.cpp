// The list-page crawler on very large pages: one page of quorvane-sim's bulk list, read the way a crawl
// reads it (headless browser fetch, decoding, parsing and rendering, the page templates, one item-list row
// per offer). The time per iteration is the time per page; the browser's pauses are set to 0 so that only
// the work is measured. Arguments: offers on the page, padding bytes.
#include <benchmark/benchmark.h>

#include <memory>

#include "listing/crawler.h"
#include "listing/sidebar.h"
#include "markup/headless_browser.h"
#include "support/sim_process.h"
#include "ui/headless_surface.h"

namespace {

using namespace quorvane;

testing::SimProcess& sim() {
    static testing::SimProcess shared({"--shops", "1", "--offers-per-shop", "50"});
    return shared;
}

void BM_CrawlOneBulkPage(benchmark::State& state) {
    if (!sim().running()) {
        state.SkipWithError("the sim did not start");
        return;
    }
    transport::Transport transport;
    settings::Settings settings;
    settings.network.browser_pause_ms = 0;
    const std::string address = "http://" + sim().host("shop1") + "/page/offerlist_bulk-" +
                                std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)) +
                                ".htm";
    std::size_t rows = 0;
    for (auto _ : state) {
        ui::HeadlessSurface surface;
        markup::HeadlessBrowser browser(transport, surface);
        listing::ListingMode mode = listing::list_mode();
        listing::ListingPlan plan;
        plan.key_kind = listing::KeyKind::WholeAddress;
        plan.category_key = address;
        plan.last_page = 1;
        listing::BusyState busy;
        listing::crawl_list_pages({surface, transport, browser, settings, mode, plan, busy}, 1);
        rows = static_cast<std::size_t>(surface.row_count(ui::main_window::kItemList));
    }
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_CrawlOneBulkPage)
    ->Args({10000, 0})
    ->Args({10000, 5 << 20})
    ->Args({100, 5 << 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
