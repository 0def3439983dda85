// The list-page templates over rendered list pages: speed on ordinary pages, completeness on large ones,
// and the time a hostile page can cost before the engine gives up.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "listing/page_templates.h"
#include "markup/html_page.h"
#include "pattern/page_regex.h"
#include "support/list_pages.h"

namespace {

using quorvane::listing::page_templates;
using quorvane::pattern::PageRegex;
using quorvane::testing::ListPageLayout;

// Match counts from one template on one page: offers come from the template's offer pattern and
// prices from its price pattern, counted separately.
struct TemplateResult {
    std::size_t offers = 0;
    std::size_t prices = 0;
};

// Compiles both patterns of template `index` anew on every call, so each timed iteration includes
// compilation as well as the two full scans. `index` must be below page_templates().size(), the
// bound the hostile-page loop uses.
TemplateResult run_template(std::size_t index, const std::string& markup) {
    PageRegex offers;
    PageRegex prices;
    offers.compile(page_templates()[index].offer_pattern, false);
    prices.compile(page_templates()[index].price_pattern, false);
    return {offers.search_all(markup).size(), prices.search_all(markup).size()};
}

// Renders each (layout, offers, padding) page once and keeps it for the whole process, so
// rendering stays out of every timed loop and registrations with equal arguments share one string.
// The reference stays valid because std::map does not move its elements when others are inserted.
const std::string& rendered_page(ListPageLayout layout, std::size_t offers, std::size_t padding) {
    static std::map<std::tuple<ListPageLayout, std::size_t, std::size_t>, std::string> cache;
    // operator[] inserts an empty string on first lookup, and the empty check below treats that as
    // not yet rendered.
    auto& markup = cache[{layout, offers, padding}];
    if (markup.empty()) {
        markup = quorvane::markup::render_html(quorvane::testing::list_page_html(
                                                   layout, quorvane::testing::sample_offers(offers), padding))
                     .markup;
    }
    return markup;
}

// 500 offers in about 2 MB of markup.
constexpr std::size_t kOffers = 500;
// BM_RenderListPage renders with this same pair, so its timing covers the page
// BM_TemplateOnListPage searches.
constexpr std::size_t kPadding = 3600;

// The argument product gives 12 runs, with every template on every layout, including templates not
// written for that layout, whose counts may then be low.
void BM_TemplateOnListPage(benchmark::State& state) {
    const auto layout = static_cast<ListPageLayout>(state.range(0));
    const auto index = static_cast<std::size_t>(state.range(1));
    const std::string& markup = rendered_page(layout, kOffers, kPadding);
    TemplateResult result;
    for (auto _ : state) {
        result = run_template(index, markup);
        // Keeps the counts alive so the searches inside run_template are not dropped as unused.
        benchmark::DoNotOptimize(result);
    }
    // These counters show the last iteration's counts. Every iteration searches the same page, so
    // any iteration would give the same figures.
    state.counters["page_bytes"] = static_cast<double>(markup.size());
    state.counters["offers"] = static_cast<double>(result.offers);
    state.counters["prices"] = static_cast<double>(result.prices);
    // Throughput is iterations times page size; for example, 10 iterations over a 2,000,000-byte
    // page report 20,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_TemplateOnListPage)
    ->ArgNames({"layout", "template"})
    ->ArgsProduct({{static_cast<int>(ListPageLayout::ordinary), static_cast<int>(ListPageLayout::shop_street),
                    static_cast<int>(ListPageLayout::new_mall)},
                   {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// Legitimate pages up to 5 MB keep every match: 500 offers with 10 KB between them, and 40 offers with
// 128 KB between them.
void BM_LargePageKeepsAllMatches(benchmark::State& state) {
    const auto offers = static_cast<std::size_t>(state.range(0));
    const auto padding = static_cast<std::size_t>(state.range(1));
    const auto layout = static_cast<ListPageLayout>(state.range(2));
    // Chooses the template for the layout: ordinary uses 0, shop_street uses 2, and any other
    // layout (new_mall here) uses 3.
    const std::size_t index = layout == ListPageLayout::ordinary      ? 0
                              : layout == ListPageLayout::shop_street ? 2
                                                                      : 3;
    const std::string& markup = rendered_page(layout, offers, padding);
    TemplateResult result;
    for (auto _ : state) {
        result = run_template(index, markup);
    }
    // Both counts must equal the number of offers rendered, so extra matches fail just as lost
    // ones do. For example, the 40-offer page must give exactly 40 offers and 40 prices.
    if (result.offers != offers || result.prices != offers) {
        state.SkipWithError("matches lost");
    }
    state.counters["page_bytes"] = static_cast<double>(markup.size());
    state.counters["offers"] = static_cast<double>(result.offers);
}
// One iteration per case, because the figure that matters is the completeness check, not a timing
// average.
BENCHMARK(BM_LargePageKeepsAllMatches)
    ->ArgNames({"offers", "padding", "layout"})
    ->Args({500, 10000, static_cast<int>(ListPageLayout::ordinary)})
    ->Args({40, 128000, static_cast<int>(ListPageLayout::ordinary)})
    ->Args({500, 10000, static_cast<int>(ListPageLayout::new_mall)})
    ->Args({40, 128000, static_cast<int>(ListPageLayout::shop_street)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 100,000 title blocks and nothing that completes a template: every candidate start would rescan the rest
// of the page. Shape 0 is the bare legacy marker; shape 1 carries a complete link each time, so only the
// closing attributes block is missing and every attempt backtracks through four lazy groups; shape 2 does
// the same to templates 3 and 4 in the standards form.
std::string hostile_page(int shape) {
    std::string block;
    switch (shape) {
        case 0:
            block = "class=title \r\n";
            break;
        case 1:
            block =
                "\r\n<DIV class=title ><A href=\"http://s.localhost/offer/1.html\" target=_blank>t</A></DIV>";
            break;
        default:
            block =
                "\n<div class=\"image\"><a href=\"u\"></a></div><div class=\"title\">\n"
                "<a href=\"http://s.localhost/offer/1.html\" target=\"_blank\">t</a></div>";
            break;
    }
    std::string markup = "<HTML><BODY>";
    // The page is the 12-byte opening, 100,000 copies of the block, and the 14-byte closing. Shape
    // 0's 15-byte block gives 1,500,026 bytes.
    for (int i = 0; i < 100000; ++i) {
        markup += block;
    }
    return markup + "</BODY></HTML>";
}

void BM_HostilePageAllTemplates(benchmark::State& state) {
    // The page is built before the timed loop, so only the searches are timed.
    const std::string markup = hostile_page(static_cast<int>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        // Reset on each iteration, so the counter holds the matches of one pass over all
        // templates.
        found = 0;
        for (std::size_t index = 0; index < page_templates().size(); ++index) {
            const TemplateResult result = run_template(index, markup);
            found += result.offers + result.prices;
        }
    }
    state.counters["page_bytes"] = static_cast<double>(markup.size());
    state.counters["matches"] = static_cast<double>(found);
}
// DenseRange(0, 2) runs shapes 0, 1 and 2. Shape 2 reaches the default branch.
BENCHMARK(BM_HostilePageAllTemplates)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenderListPage(benchmark::State& state) {
    const auto layout = static_cast<ListPageLayout>(state.range(0));
    // The same HTML rendered_page would render for kOffers and kPadding, built once outside the
    // loop so only render_html is timed.
    const std::string html =
        quorvane::testing::list_page_html(layout, quorvane::testing::sample_offers(kOffers), kPadding);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorvane::markup::render_html(html));
    }
    state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_RenderListPage)
    ->Arg(static_cast<int>(ListPageLayout::ordinary))
    ->Arg(static_cast<int>(ListPageLayout::new_mall))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
