// The cost per offer of the listing rules: one package row built from a record of ordinary size (a title
// of 40 bytes, a description of about 20 KB of markup with text, ten SKUs) with every rule off, with the
// price rule, and (where the program has them) with the price bands, the title rules (two replacements and
// the default list of banned words, also taken out of the description's text) and both. The same file
// builds against a tree without the title rules, so the two can be run side by side.
#include <benchmark/benchmark.h>

#include <string>

#include "common/gbk_literal.h"
#include "generation/package_writer.h"
#include "settings/price_rule.h"

#if __has_include("settings/title_rule.h")
#include "settings/title_rule.h"
#define QUORVANE_HAS_TITLE_RULES 1
#endif

namespace {

using namespace quorvane;
using namespace quorvane::common::literals;
using settings::PackageFormat;

generation::OfferRecord sample_record() {
    generation::OfferRecord record;
    record.offer_id = "600000000001";
    record.subject = "2024新款韩版纯棉T恤 厂家直销 现货 大码 小码"_gbk;
    record.amount = "100";
    record.retail_price = "39.90";
    std::string description = "<p style=\"\"text-align:center\"\">产品介绍："_gbk + record.subject +
                              "&nbsp;品质保证, 假一赔十</p>\r\n"_gbk;
    while (description.size() < 20000) {
        description +=
            "<p>材质：纯棉，做工精细，全网最低价，顶级面料 <img src=\"\"http://img01.x/imgextra/"
            "i4/123456789.jpg\"\" /></p>\r\n"_gbk;
    }
    record.description = description;
    for (int i = 0; i < 10; ++i) {
        record.sku_props += std::to_string(30 + i) + ".50:10::1627207:" + std::to_string(28320 + i) + ";";
        record.price_ranges += std::to_string(i + 1) + ",," + std::to_string(40 - i) + ".00;";
    }
    record.picture_field = "a:1:0:|;b:1:1:|;";
    return record;
}

settings::PriceRule price_rule() {
    settings::PriceRule rule;
    rule.enabled = true;
    rule.factor = 13000;
    rule.addend = -5000;
    rule.rounding = settings::PriceRounding::EndInNine;
    return rule;
}

void run(benchmark::State& state, const settings::PriceRule& rule) {
    const generation::OfferRecord record = sample_record();
    const auto format = static_cast<PackageFormat>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(generation::package_row(format, record, rule));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RowRulesOff(benchmark::State& state) {
    run(state, settings::PriceRule{});
}
void BM_RowPriceRule(benchmark::State& state) {
    run(state, price_rule());
}
BENCHMARK(BM_RowRulesOff)->Arg(5)->Arg(4);
BENCHMARK(BM_RowPriceRule)->Arg(5)->Arg(4);

#ifdef QUORVANE_HAS_TITLE_RULES
void run_rules(benchmark::State& state, const settings::PriceRule& price, bool title_on) {
    const generation::OfferRecord record = sample_record();
    const auto format = static_cast<PackageFormat>(state.range(0));
    settings::TitleRule title;
    title.enabled = title_on;
    title.prefix = "【包邮】"_gbk;
    title.replacements = {{"现货"_gbk, ""}, {"厂家直销"_gbk, "品质"_gbk}};
    title.banned_words = settings::default_banned_words();
    const generation::ListingRules rules(price, title);  // once per run
    for (auto _ : state) {
        benchmark::DoNotOptimize(generation::package_row(format, record, rules));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RowBands(benchmark::State& state) {
    settings::PriceRule rule = price_rule();
    rule.bands = *settings::parse_price_bands("0-20:1.5:0;20-35:1.3:0;35-:1.2:-1");
    run_rules(state, rule, false);
}
void BM_RowTitleRules(benchmark::State& state) {
    run_rules(state, settings::PriceRule{}, true);
}
void BM_RowBothRules(benchmark::State& state) {
    run_rules(state, price_rule(), true);
}
BENCHMARK(BM_RowBands)->Arg(5)->Arg(4);
BENCHMARK(BM_RowTitleRules)->Arg(5)->Arg(4);
BENCHMARK(BM_RowBothRules)->Arg(5)->Arg(4);
#endif

}  // namespace

BENCHMARK_MAIN();
