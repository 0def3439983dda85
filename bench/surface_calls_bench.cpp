// What a generation worker pays per window call through the window-thread surface, plain and guarded by
// its run's stop flag: a log append (queued, no waiting) and a check-box read (one round trip to the window
// thread). A worker makes about 20 appends and 13 reads per offer; the guard must not add a round trip.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "common/gbk_literal.h"
#include "ui/guarded_surface.h"
#include "ui/headless_surface.h"
#include "ui/window_thread_surface.h"

namespace {

using namespace quorvane::common::literals;
using namespace quorvane::ui;

// Arg 0: the window-thread surface itself; 1: a guarded surface over it.
struct Surfaces {
    HeadlessSurface model;
    WindowThreadSurface window{model};
    std::atomic<bool> stopped{false};
    GuardedSurface guarded{window, [this] { return stopped.load(); }};
    WindowSurface& worker_view(bool guard) { return guard ? static_cast<WindowSurface&>(guarded) : window; }
};

void BM_LogAppend(benchmark::State& state) {
    Surfaces surfaces;
    WindowSurface& surface = surfaces.worker_view(state.range(0) != 0);
    const std::string line =
        "2026年12月13日21时5分7秒线程：3  开始下载 第：17/1000 个宝贝:新款连衣裙\r\n"_gbk;
    int lines = 0;
    for (auto _ : state) {
        surface.append_text(main_window::kLogBox, line);
        if (++lines % 1000 == 0) {
            // Keeps the log box small: waits for the queue, then empties the box.
            surfaces.window.run([&] { surfaces.model.write_text(main_window::kLogBox, ""); });
        }
    }
    surfaces.window.run([] {});
}
BENCHMARK(BM_LogAppend)->Arg(0)->Arg(1)->UseRealTime();

void BM_CheckBoxRead(benchmark::State& state) {
    Surfaces surfaces;
    WindowSurface& surface = surfaces.worker_view(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            surface.read_flag(main_window::kDescriptionPicturesBox, FlagProperty::Checked));
    }
}
BENCHMARK(BM_CheckBoxRead)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
