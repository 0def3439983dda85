// The copy history's database: recording a close's 1,000 offers (opening the database included, as the
// close does; goal under 50 ms), searching a history of 100,000 records (goal under 200 ms), and reading
// its offer ids for a collection that skips copied offers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/gbk_literal.h"
#include "history/copy_history.h"
#include "history/history_recorder.h"

namespace {

using namespace quorvane;
using namespace quorvane::common::literals;
namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("quorvane-history-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder / name;
}

std::vector<generation::CopiedOffer> offers(int count, int first_id) {
    std::vector<generation::CopiedOffer> made;
    made.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(100000000000LL + first_id + i);
        made.push_back({id, "http://detail.localhost/offer/" + id + ".html", "detail.localhost",
                        (i % 100 == 0 ? "复古手机壳 一件代发 "_gbk : "简约保温杯 现货 男 女 "_gbk) + id,
                        "12.34", "15.99", std::to_string(i % 5000)});
    }
    return made;
}

void BM_RecordAClose(benchmark::State& state) {
    const auto batch = offers(static_cast<int>(state.range(0)), 0);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path database = scratch("record-" + std::to_string(round++) + ".sqlite");
        if (state.range(1) == 1) {
            std::string error;
            history::CopyHistory::open(database, error);  // the database of earlier closes
        }
        history::HistoryRecorder recorder(database);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            recorder.record("/tmp/pack.csv", settings::PackageFormat::TaobaoAssistant5, batch));
    }
    fs::remove_all(scratch("").parent_path());
}
// 1,000 offers into a database that does not exist yet (0: made and migrated in the time) and into one
// that does (1), as every close after the first.
BENCHMARK(BM_RecordAClose)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// A history of 100,000 records in 100 packages of 1,000.
fs::path large_history() {
    static const fs::path database = [] {
        const fs::path path = scratch("large.sqlite");
        std::string error;
        auto history = history::CopyHistory::open(path, error);
        for (int package = 0; package < 100; ++package) {
            history->record("/tmp/pack" + std::to_string(package) + ".csv",
                            settings::PackageFormat::TaobaoAssistant5, offers(1000, package * 1000),
                            "2026-01-01 00:00:00");
        }
        return path;
    }();
    return database;
}

void BM_SearchTheHistory(benchmark::State& state) {
    std::string error;
    auto history = history::CopyHistory::open(large_history(), error);
    const std::string search = state.range(0) == 0 ? "手机壳"_gbk : "保温杯"_gbk;
    std::size_t found = 0;
    for (auto _ : state) {
        found = history->records({search, ""})->size();
    }
    state.counters["records"] = static_cast<double>(found);
}
// 1,000 matches (a narrow search) and 99,000 (the whole history nearly).
BENCHMARK(BM_SearchTheHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CopiedIds(benchmark::State& state) {
    std::string error;
    auto history = history::CopyHistory::open(large_history(), error);
    for (auto _ : state) {
        benchmark::DoNotOptimize(history->copied_ids()->size());
    }
}
BENCHMARK(BM_CopiedIds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
