// The list-page crawler on very large pages: one page of quorvane-sim's bulk list, read the way a crawl
// reads it (headless browser fetch, decoding, parsing and rendering, the page templates, one item-list row
// per offer). The time per iteration is the time per page; the browser's pauses are set to 0 so that only
// the work is measured. Arguments: offers on the page, padding bytes.
#include <benchmark/benchmark.h>

#include <memory>

#include "itemlist/item_list.h"
#include "listing/crawler.h"
#include "markup/headless_browser.h"
#include "support/sim_process.h"

namespace {

using namespace quorvane;

// Reports nowhere; pauses are 0 ms.
struct QuietReporter : listing::CollectionReporter {
    void log_line(std::string_view) override {}
    void rows_added(int) override {}
    void add_button_enabled(bool) override {}
    bool ask_page_range(listing::ListingPlan&) override { return false; }
};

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
        QuietReporter reporter;
        itemlist::ItemList items;
        markup::HeadlessBrowser browser(transport);
        listing::ListingPlan plan;
        plan.key_kind = listing::KeyKind::WholeAddress;
        plan.category_key = address;
        plan.last_page = 1;
        listing::BusyState busy;
        listing::crawl_list_pages(
            {reporter, items, transport, browser, settings, listing::ListingMode::List, address, plan, busy},
            1);
        rows = static_cast<std::size_t>(items.row_count());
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
