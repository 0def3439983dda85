// One list page through each browser engine: the Qt WebEngine engine of the desktop program next to the
// headless engine, for the same page of quorvane-sim. An iteration is what a browser fetch does apart
// from its fixed pauses: navigate, wait until the page is loaded, read the rendered markup. Pages: a shop's
// ordinary list page (legacy form) and a bulk list page of 1,000 offers. Run under the offscreen platform
// (bench/run-browser-bench.sh sets it up).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineProfile>
#include <memory>

#include "gui/browser/browser_profile.h"
#include "gui/browser/chromium_environment.h"
#include "gui/browser/web_engine_browser.h"
#include "markup/headless_browser.h"
#include "support/sim_process.h"
#include "transport/transport.h"

namespace {

using namespace quorvane;

testing::SimProcess& sim() {
    static testing::SimProcess shared({"--shops", "2", "--offers-per-shop", "40"});
    return shared;
}

std::string page_address(int which) {
    return which == 0 ? "http://" + sim().host("shop1") + "/page/offerlist.htm?&pageNum=1"
                      : "http://" + sim().host("shop1") + "/page/offerlist_bulk-1000-0.htm";
}

void BM_HeadlessBrowserPage(benchmark::State& state) {
    transport::Transport transport;
    markup::HeadlessBrowser browser(transport);
    const std::string address = page_address(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        browser.navigate(address);
        browser.wait_until_loaded();
        bytes = browser.document_markup().size();
    }
    state.counters["markup_bytes"] = static_cast<double>(bytes);
}

void BM_WebEngineBrowserPage(benchmark::State& state) {
    auto profile = gui::browser::make_browser_profile();
    gui::browser::WebEngineBrowser browser(*profile);
    const std::string address = page_address(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        browser.navigate(address);
        while (!browser.ready()) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        bytes = browser.document_markup().size();
    }
    state.counters["markup_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_HeadlessBrowserPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebEngineBrowserPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    quorvane::gui::browser::prepare_chromium_environment();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!sim().running()) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
