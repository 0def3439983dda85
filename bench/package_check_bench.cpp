// The package check over a package of 1,000 rows with 15,000 pictures (ten main pictures and five
// description pictures per offer, a few kilobytes each), in both formats: the check must stay well under two
// seconds, reading only the first bytes of each picture. The package is made once in a scratch folder; the
// pictures' pages are in the page cache after the first round, as they are right after a run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/gbk_literal.h"
#include "generation/package_writer.h"
#include "package/package_check.h"

namespace {

using namespace quorvane;
using namespace quorvane::common::literals;
namespace fs = std::filesystem;
using settings::PackageFormat;

constexpr int kRows = 1000;
constexpr int kMainPictures = 10;
constexpr int kDescriptionPictures = 5;

std::string picture_bytes(int variant) {
    std::string bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    bytes.resize(4096, static_cast<char>('a' + variant % 26));
    return bytes;
}

// Writes the package and its pictures below `folder`; returns the package file.
fs::path make_package(const fs::path& folder, PackageFormat format) {
    fs::create_directories(folder / "pack");
    const std::string extension(generation::main_picture_extension(format));
    std::string text;
    const std::string picture = picture_bytes(1);
    for (int row = 0; row < kRows; ++row) {
        generation::OfferRecord record;
        record.offer_id = std::to_string(600000000000 + row);
        record.subject = "2024新款连衣裙 "_gbk + std::to_string(row);
        record.amount = "100";
        record.retail_price = "59.00";
        record.price_ranges = "1,,29.50;100,,27.00;";
        record.features = "{\"\"4341\"\":\"\"1,,29.50;100,,27.00;\"\"}";
        record.sku_array = "[]";
        record.sku_pics = "{\"\"\"\":[]}";
        record.sku_props = ";";
        const std::string offer_folder = "offer" + std::to_string(row);
        fs::create_directories(folder / "pack" / offer_folder);
        record.description = "<p>"_gbk + std::string(2000, 'x') + "</p>";
        for (int k = 0; k < kDescriptionPictures; ++k) {
            const std::string name = std::to_string(k) + ".jpg";
            record.description +=
                "<IMG src=\"\"file://" + (folder / "pack" / offer_folder / name).string() + "\"\">";
            std::ofstream(folder / "pack" / offer_folder / name, std::ios::binary) << picture;
        }
        for (int k = 0; k < kMainPictures; ++k) {
            const std::string name = "m" + std::to_string(row) + "_" + std::to_string(k);
            record.picture_field += name + ":1:" + std::to_string(k) + ":|;";
            std::ofstream(folder / "pack" / (name + extension), std::ios::binary) << picture;
        }
        text += generation::package_row(format, record);
    }
    const fs::path file = folder / "pack.csv";
    std::ofstream(file, std::ios::binary) << generation::package_file_bytes(format, text);
    return file;
}

void check_package(benchmark::State& state) {
    const auto format = static_cast<PackageFormat>(state.range(0));
    const fs::path folder =
        fs::temp_directory_path() /
        ("quorvane-check-bench-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)));
    const fs::path file = make_package(folder, format);
    for (auto _ : state) {
        const package::PackageCheck check = package::check_package(file);
        if (check.rows != kRows || !check.problems.empty() ||
            check.pictures != kRows * (kMainPictures + kDescriptionPictures)) {
            state.SkipWithError("the package did not check clean");
            break;
        }
        benchmark::DoNotOptimize(check);
    }
    state.counters["pictures"] = kRows * (kMainPictures + kDescriptionPictures);
    fs::remove_all(folder);
}

BENCHMARK(check_package)
    ->Arg(static_cast<int>(PackageFormat::TaobaoAssistant5))
    ->Arg(static_cast<int>(PackageFormat::ListingAssistant))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
