// The description-picture stage over descriptions of two sizes, with a stub picture host that answers at
// once: a hostile 10 MB description with thousands of distinct picture addresses (img tags and background
// attributes, some addresses repeated in other letter case, some pictures failing so that their addresses
// are removed), and an ordinary 20 KB description with 10 pictures. The picture files go to a scratch folder.
// The address replacements must stay about linear in the description's length: a second or so for 10 MB,
// not one scan of the whole text per address.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "generation/description.h"

namespace {

using namespace quorvane;
using namespace quorvane::common::literals;
namespace fs = std::filesystem;

// `pictures` picture tags spread over about `size` bytes of GBK text. Every 7th address comes back in
// upper case later on, every 13th also stands in the text after an "h", every 5th picture is a background
// attribute, every `redirect_every`th (when not 0) holds a second address, and addresses holding "/bad/"
// fail.
std::string description(std::size_t size, int pictures, int redirect_every) {
    const std::string filler = "<p>新款韩版女装夏季修身连衣裙 cotton dress, size M</p>"_gbk;
    const std::size_t gap = size / static_cast<std::size_t>(pictures);
    std::string text;
    text.reserve(size + static_cast<std::size_t>(pictures) * 80);
    for (int i = 0; i < pictures; ++i) {
        // Every 7th picture repeats the address before it in upper case.
        const int j = i % 7 == 6 ? i - 1 : i;
        std::string address = "http://img" + std::to_string(j % 4) + ".pics.x" +
                              (j % 11 == 3 ? "/bad/" : "/imgextra/i4/") + std::to_string(100000 + j) + ".jpg";
        if (j != i) {
            address = common::ascii_upper(address);
        }
        if (redirect_every > 0 && j % redirect_every == 0) {
            address += "?u=http://other.x/" + std::to_string(j) + ".jpg";
        }
        if (i % 13 == 0) {
            text += "see h" + address + " too ";  // text that ends in an address's start before it
        }
        text +=
            i % 5 == 4 ? "<td background=\"\"" + address + "\"\">" : "<IMG src=\"\"" + address + "\"\" />";
        while (text.size() < gap * static_cast<std::size_t>(i + 1)) {
            text += filler;
        }
    }
    return text;
}

void run_stage(benchmark::State& state, std::size_t size, int pictures, int redirect_every = 0) {
    const std::string source = description(size, pictures, redirect_every);
    const fs::path folder = fs::temp_directory_path() / ("description_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    generation::StageContext context;
    context.read_web_file = [](const std::string& address) {
        return address.find("/bad/") != std::string::npos ? std::string()
                                                          : std::string("\xFF\xD8\xFF\xE0", 4);
    };
    context.package_folder = folder.string();
    context.picture_failure_mode = quorvane::settings::PictureFailureMode::DeleteAddress;
    for (auto _ : state) {
        generation::OfferRecord record;
        record.subject = "bench";
        record.description = source;
        pattern::ScriptRegex matcher, chinese;
        generation::download_description_pictures(record, context, matcher, chinese);
        benchmark::DoNotOptimize(record.description);
    }
    fs::remove_all(folder);
    state.counters["bytes"] = static_cast<double>(source.size());
    state.counters["pictures"] = pictures;
}

void BM_HostileDescription(benchmark::State& state) {
    run_stage(state, 10u << 20, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_HostileDescription)->Arg(5000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with every 500th address holding a second "http://" (a redirect), which one scan cannot take:
// those few are replaced one by one, the others still together.
void BM_HostileDescriptionWithRedirects(benchmark::State& state) {
    run_stage(state, 10u << 20, static_cast<int>(state.range(0)), 500);
}
BENCHMARK(BM_HostileDescriptionWithRedirects)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OrdinaryDescription(benchmark::State& state) {
    run_stage(state, 20u << 10, 10);
}
BENCHMARK(BM_OrdinaryDescription)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
