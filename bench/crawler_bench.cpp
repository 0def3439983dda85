// The list-page crawler on very large pages: one page of quorvane-sim, read the way a crawl reads it
// (headless browser load, decoding, parsing and rendering, the page templates, one item-list row per offer).
// The time per iteration is the time per page: the crawl reads each page as soon as the browser has loaded
// it, so that only the work is measured, not the browser's pauses. Counters: the rows, and the process's
// peak resident memory while the page was read (peak_mb) with how much of it the page added (page_mb), and
// that against the page's own size (page_multiple; the aim is at most 10).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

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

// The headless browser, waited for after each navigation.
class LoadedBrowser final : public markup::BrowserEngine {
  public:
    explicit LoadedBrowser(markup::HeadlessBrowser& browser) : browser_(browser) {}
    void navigate(std::string_view address) override {
        browser_.navigate(address);
        browser_.wait_until_loaded();
    }
    std::string title() override { return browser_.title(); }
    bool ready() override { return browser_.ready(); }
    bool busy() override { return browser_.busy(); }
    std::string document_markup() override { return browser_.document_markup(); }

  private:
    markup::HeadlessBrowser& browser_;
};

// A figure of /proc/self/status in MB ("VmHWM:", "VmRSS:").
double status_mb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stod(line.substr(field.size())) / 1024.0;
        }
    }
    return 0;
}

// Starts a new peak: from here VmHWM counts from the current resident size.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void crawl_page(benchmark::State& state, const std::string& path) {
    if (!sim().running()) {
        state.SkipWithError("the sim did not start");
        return;
    }
    transport::Transport transport;
    settings::Settings settings;
    settings.network.browser_pause_ms = 0;
    const std::string address = "http://" + sim().host("shop1") + path;
    std::size_t rows = 0;
    double peak = 0;
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        const double before = status_mb("VmRSS:");
        state.ResumeTiming();
        QuietReporter reporter;
        itemlist::ItemList items;
        markup::HeadlessBrowser headless(transport);
        LoadedBrowser browser(headless);
        listing::ListingPlan plan;
        plan.key_kind = listing::KeyKind::WholeAddress;
        plan.category_key = address;
        plan.last_page = 1;
        listing::BusyState busy;
        listing::crawl_list_pages(
            {reporter, items, transport, browser, settings, listing::ListingMode::List, address, plan, busy},
            1);
        rows = static_cast<std::size_t>(items.row_count());
        state.PauseTiming();
        peak = std::max(peak, status_mb("VmHWM:"));
        added = std::max(added, status_mb("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_mb"] = peak;
    state.counters["page_mb"] = added;
    // Fetched after the reads, so that its memory does not change theirs.
    const double page_bytes = static_cast<double>(transport.fetch_page(address, {}).body.size());
    state.counters["page_multiple"] = page_bytes > 0 ? added * 1024 * 1024 / page_bytes : 0;
}

// Arguments: offers on the page, padding bytes.
void BM_CrawlOneBulkPage(benchmark::State& state) {
    crawl_page(state, "/page/offerlist_bulk-" + std::to_string(state.range(0)) + "-" +
                          std::to_string(state.range(1)) + ".htm");
}

// Three offers, then `state.range(0)` unclosed <div> (1 MB for 200,000).
void BM_CrawlDeepPage(benchmark::State& state) {
    crawl_page(state, "/page/offerlist_browser-deep-" + std::to_string(state.range(0)) + ".htm");
}

BENCHMARK(BM_CrawlOneBulkPage)
    ->Args({10000, 0})
    ->Args({10000, 5 << 20})
    ->Args({100, 5 << 20})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CrawlDeepPage)->Arg(25000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
