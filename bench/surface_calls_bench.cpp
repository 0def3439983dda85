// What a generation worker pays per report through the window side of a run on a window thread, plain and
// guarded by its run's stop flag: a log line (queued, no waiting). A worker makes about 20 per offer; the
// guard must not add a round trip. Option values are plain atomics now and cost nothing worth measuring.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "common/gbk_literal.h"
#include "generation/guarded_reporter.h"
#include "itemlist/list_selection.h"
#include "support/headless_surface.h"
#include "support/window_thread_surface.h"
#include "window/surface_reporter.h"

namespace {

using namespace quorvane::common::literals;
using namespace quorvane;

// Arg 0: the window side itself; 1: a guarded reporter over it.
struct Reporters {
    ui::HeadlessSurface model;
    ui::WindowThreadSurface window{model};
    itemlist::ItemList items;
    itemlist::KeySelection selection{items};
    window::SurfaceRunReporter plain{window, items, selection};
    std::atomic<bool> stopped{false};
    generation::GuardedReporter guarded{plain, [this] { return stopped.load(); }};
    generation::RunReporter& worker_view(bool guard) {
        return guard ? static_cast<generation::RunReporter&>(guarded) : plain;
    }
};

void BM_LogLine(benchmark::State& state) {
    Reporters reporters;
    generation::RunReporter& reporter = reporters.worker_view(state.range(0) != 0);
    const std::string line =
        "2026年12月13日21时5分7秒线程：3  开始下载 第：17/1000 个宝贝:新款连衣裙\r\n"_gbk;
    int lines = 0;
    for (auto _ : state) {
        reporter.log_line(line);
        if (++lines % 1000 == 0) {
            // Keeps the log box small: waits for the queue, then empties the box.
            reporters.window.run([&] { reporters.model.write_text(ui::main_window::kLogBox, ""); });
        }
    }
    reporters.window.run([] {});
}
BENCHMARK(BM_LogLine)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
