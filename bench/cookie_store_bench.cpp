// Loading a cookie file of 10k, 40k and 1M lines (400 hosts, one cookie a line) into the cookie store:
// the time from making the transport to its first listing, which holds the newest 3,000 cookies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "transport/transport.h"

namespace {

using quorvane::transport::Transport;

void BM_LoadCookieFile(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("cookie-bench-" + std::to_string(::getpid()) + ".txt");
    std::string text = "# Netscape HTTP Cookie File\n";
    for (int i = 0; i < lines; ++i) {
        text += "h" + std::to_string(i % 400) + ".example\tFALSE\t/\tFALSE\t0\tn" + std::to_string(i) +
                "\tvalue\n";
    }
    quorvane::common::write_file(file.string(), text);
    std::size_t listed = 0;
    for (auto _ : state) {
        Transport transport({file.string()});
        listed = transport.cookies().list_cookies().size();
    }
    std::filesystem::remove(file);
    state.counters["cookies_kept"] = static_cast<double>(listed);
}

BENCHMARK(BM_LoadCookieFile)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
