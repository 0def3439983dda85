// The GBK text helpers over package-sized texts: replace_all of the "|*|" quote marker and split_text over
// a 2 MB package text with 80,000 markers, and the list-file reader over its hostile shapes (one 1 MB line
// of "||", 10,000 rows with CR-only line ends). Each must be one pass: a few milliseconds, not seconds.
#include <benchmark/benchmark.h>

#include <string>

#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "itemlist/list_file.h"

namespace {

using namespace quorvane::common::literals;
using quorvane::common::replace_all;
using quorvane::common::split_text;

// About 2 MB of package rows: Chinese titles and descriptions (double-byte characters, so the alignment
// walk runs over real text), ASCII fields, and 80,000 "|*|" markers in all.
const std::string& package_text() {
    static const std::string text = [] {
        const std::string chinese = "新款韩版女装夏季修身连衣裙"_gbk;
        std::string out;
        out.reserve(2'200'000);
        for (int marker = 0; marker < 80'000; marker += 2) {
            out.append("|*|");
            out.append(chinese);
            out.append(",12.50,");
            out.append("|*|");
            out.append("<p>描述</p>"_gbk);
        }
        return out;
    }();
    return text;
}

void BM_ReplaceQuoteMarkers(benchmark::State& state) {
    const std::string& text = package_text();
    for (auto _ : state) {
        std::string replaced = replace_all(text, "|*|", "\"");
        benchmark::DoNotOptimize(replaced);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReplaceQuoteMarkers)->Unit(benchmark::kMillisecond);

void BM_SplitAtMarkers(benchmark::State& state) {
    const std::string& text = package_text();
    for (auto _ : state) {
        auto pieces = split_text(text, "|*|");
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitAtMarkers)->Unit(benchmark::kMillisecond);

void BM_FindLastMarker(benchmark::State& state) {
    const std::string& text = package_text();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorvane::common::find_last_text(text, "|*|"));
    }
}
BENCHMARK(BM_FindLastMarker)->Unit(benchmark::kMillisecond);

void BM_ListLineOfSeparators(benchmark::State& state) {
    const std::string line(1'000'000, '|');
    for (auto _ : state) {
        auto rows = quorvane::itemlist::parse_list_file(line);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ListLineOfSeparators)->Unit(benchmark::kMillisecond);

void BM_ListFileWithCrOnlyLines(benchmark::State& state) {
    std::string file;
    for (int i = 0; i < 10'000; ++i) {
        file += "名称"_gbk + std::to_string(i) + "||" + std::to_string(100000 + i) +
                "||9.9||http://shop/offer/" + std::to_string(i) + ".html\r";
    }
    for (auto _ : state) {
        auto rows = quorvane::itemlist::parse_list_file(file);
        if (rows.size() != 10'000) {
            state.SkipWithError("rows lost");
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ListFileWithCrOnlyLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
