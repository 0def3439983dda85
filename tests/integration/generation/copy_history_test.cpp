// The copy history against the sandbox marketplace, through quorvane-cli: what generate records (once per
// offer, also across a kill and a resume), a history that cannot be written (the copy goes on), collect
// with and without skipping copied offers, and the source watch after the sim changed its catalogue.
#include "history/copy_history.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "common/encoding.h"
#include "generation_support.h"
#include "history/sqlite_database.h"
#include "itemlist/list_file.h"
#include "support/sim_client.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

class CopyHistoryCli : public ::testing::Test {
  protected:
    void start_sim(std::vector<std::string> flags) {
        flags.insert(flags.end(), {"--gallery-pictures", "1", "--description-pictures", "0"});
        sim = std::make_unique<SimProcess>(flags);
        ASSERT_TRUE(sim->running());
        write_options(home(), *sim, "[NETWORK]\nbrowser_pause_ms=10\n" + options);
    }
    fs::path home() const { return work.path() / "home"; }
    fs::path list_path() const { return work.path() / "list.txt"; }
    fs::path package_path() const { return work.path() / "out" / "pack.csv"; }
    fs::path database() const { return history::history_path(home()); }
    CliProcess cli(const std::vector<std::string>& arguments) {
        return CliProcess(home(), arguments, work.path());
    }
    CliProcess generate(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {"generate", "--list", list_path().string(), "--out",
                                              package_path().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return cli(arguments);
    }
    // offer id -> how many records the history holds of it.
    std::map<std::string, int> recorded() const {
        std::string error;
        auto history = history::CopyHistory::open(database(), error);
        EXPECT_TRUE(history) << error;
        std::map<std::string, int> counts;
        for (const auto& record : history->records({}).value_or(std::vector<history::HistoryRecord>{})) {
            ++counts[record.offer.offer_id];
        }
        return counts;
    }
    std::vector<std::string> list_ids(const std::string& list) const {
        std::vector<std::string> ids;
        for (const auto& row : itemlist::parse_list_file(list)) {
            ids.push_back(row.offer_id);
        }
        return ids;
    }

    TempDir work;
    std::string options;
    std::unique_ptr<SimProcess> sim;
};

// A run killed after some offers reached its journal and then resumed records every offer exactly once,
// with the values it had in the answer (the resumed offers' values came through the journal).
TEST_F(CopyHistoryCli, EachOfferIsRecordedOnceAcrossAKillAndAResume) {
    start_sim({"--latency-ms", "40"});
    const std::string list = fetch_list(*sim, 12);
    std::ofstream(list_path(), std::ios::binary) << list;
    CliProcess first = generate();
    for (int i = 0; i < 1000 && count_lines_with(first.out(), "个宝贝 下载完成！") < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(count_lines_with(first.out(), "个宝贝 下载完成！"), 4);
    first.signal(SIGKILL);
    first.wait();
    EXPECT_FALSE(fs::exists(database())) << "nothing is recorded before the package is durable";

    CliProcess resumed = generate({"--resume", "--overwrite"});
    ASSERT_EQ(resumed.wait(), 0) << resumed.err();
    std::map<std::string, int> expected;
    for (const std::string& id : list_ids(list)) {
        expected[id] = 1;
    }
    EXPECT_EQ(recorded(), expected);

    std::string error;
    auto history = history::CopyHistory::open(database(), error);
    const auto records = history->records({});
    ASSERT_TRUE(records);
    for (const auto& record : *records) {
        EXPECT_FALSE(record.offer.source_price.empty()) << record.offer.offer_id;
        EXPECT_EQ(record.offer.source_price, record.offer.written_price) << "the price rule is off";
        EXPECT_FALSE(record.offer.quantity.empty()) << record.offer.offer_id;
        EXPECT_FALSE(record.offer.title.empty()) << record.offer.offer_id;
        EXPECT_EQ(record.offer.shop, sim->host("detail"));
        EXPECT_EQ(common::gbk_to_utf8(record.package), package_path().string());
    }
    // The same package once more (the list again): still one record per offer and package.
    std::ofstream(list_path(), std::ios::binary) << list;
    CliProcess again = generate({"--overwrite"});
    ASSERT_EQ(again.wait(), 0) << again.err();
    EXPECT_EQ(recorded(), expected);
}

// A history that cannot be written costs one log line; the package is written and the list file updated.
TEST_F(CopyHistoryCli, AHistoryThatCannotBeWrittenNeverFailsTheCopy) {
    struct Case {
        const char* name;
        bool corrupt;
    };
    for (const Case c : {Case{"corrupt", true}, Case{"locked", false}}) {
        SCOPED_TRACE(c.name);
        start_sim({});
        fs::remove_all(home() / "data");
        fs::create_directories(home() / "data");
        std::optional<history::Database> holder;
        if (c.corrupt) {
            std::ofstream(database(), std::ios::binary) << std::string(8192, 'x');
        } else {
            std::string error;
            ASSERT_TRUE(history::CopyHistory::open(database(), error)) << error;
            holder = history::Database::open(database(), std::chrono::milliseconds(0), error);
            ASSERT_TRUE(holder && holder->execute("BEGIN EXCLUSIVE")) << error;
        }
        std::ofstream(list_path(), std::ios::binary) << fetch_list(*sim, 3);
        CliProcess run = generate({"--overwrite"});
        ASSERT_EQ(run.wait(), 0) << run.err();
        EXPECT_EQ(count_lines_with(run.out(), "复制记录无法写入："), 1) << run.out();
        EXPECT_EQ(count_lines_with(run.out(), "文件写成功！"), 1);
        EXPECT_TRUE(itemlist::parse_list_file(read_bytes(list_path())).empty());
        sim.reset();
    }
}

// Collect leaves copied offers off the list with --skip-copied or the setting, and says how many; without
// either, collection is as it was.
TEST_F(CopyHistoryCli, CollectSkipsCopiedOffersOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool flag;
        const char* setting;
        bool skips;
    };
    const Case cases[] = {{"off", false, "", false},
                          {"flag", true, "", true},
                          {"setting", false, "[HISTORY]\nskip_copied=真\n", true},
                          {"setting off", false, "[HISTORY]\nskip_copied=假\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options = c.setting;
        start_sim({});
        const std::string shop_address = "http://" + sim->host("shop1") + "/";
        // The history holds three offers of shop 1 (recorded as a close would).
        fs::remove_all(home() / "data");
        std::string error;
        auto history = history::CopyHistory::open(database(), error);
        ASSERT_TRUE(history) << error;
        const std::vector<std::string> shop_ids = list_ids(fetch_list(*sim, 20));
        std::vector<generation::CopiedOffer> copied;
        for (int i = 0; i < 3; ++i) {
            copied.push_back({shop_ids[static_cast<std::size_t>(i)], "", "", "t", "1", "1", "1"});
        }
        ASSERT_TRUE(
            history->record("/p.csv", settings::PackageFormat::TaobaoAssistant5, copied, "2026-01-01"));

        const fs::path collected = work.path() / (std::string(c.name) + ".txt");
        std::vector<std::string> arguments = {"collect", "--mode",           "shop",
                                              "--list",  collected.string(), shop_address};
        if (c.flag) {
            arguments.push_back("--skip-copied");
        }
        CliProcess collect = cli(arguments);
        ASSERT_EQ(collect.wait(), 0) << collect.err();
        const std::vector<std::string> ids = list_ids(read_bytes(collected));
        std::set<std::string> left_off;
        for (const auto& offer : copied) {
            if (std::find(ids.begin(), ids.end(), offer.offer_id) == ids.end()) {
                left_off.insert(offer.offer_id);
            }
        }
        EXPECT_EQ(left_off.size(), c.skips ? 3u : 0u);
        EXPECT_EQ(count_lines_with(collect.out(), "已跳过 3 个已复制过的宝贝"), c.skips ? 1 : 0)
            << collect.out();
        EXPECT_EQ(count_lines_with(collect.out(), "个已复制过的宝贝"), c.skips ? 1 : 0);
        sim.reset();
    }
}

// The offer ids of a JSON array of texts in `json` after `key`.
std::set<std::string> ids_after(const std::string& json, const std::string& key) {
    std::set<std::string> ids;
    const std::size_t start = json.find("\"" + key + "\": [");
    const std::size_t end = json.find(']', start);
    for (std::size_t at = json.find('"', json.find('[', start)); at < end; at = json.find('"', at + 1)) {
        const std::size_t close = json.find('"', at + 1);
        ids.insert(json.substr(at + 1, close - at - 1));
        at = close;
    }
    return ids;
}

// The ids of the changes of watch --json in a state.
std::set<std::string> changes_in(const std::string& json, const std::string& state) {
    std::set<std::string> ids;
    const std::string marker = "\"state\": \"" + state + "\"";
    for (std::size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at + 1)) {
        const std::size_t object = json.rfind("{\"offer_id\": \"", at);
        const std::size_t id = object + 14;
        ids.insert(json.substr(id, json.find('"', id) - id));
    }
    return ids;
}

// After /__mutate the watch finds exactly the changed offers (as price changes) and the gone ones, stores
// a check per offer, writes the changes to the report, and after /__reset finds nothing.
TEST_F(CopyHistoryCli, WatchFindsExactlyTheChangedAndGoneOffers) {
    start_sim({"--shops", "2", "--offers-per-shop", "12"});
    const std::string list = fetch_list(*sim, 1000);
    const std::size_t offers = list_ids(list).size();
    std::ofstream(list_path(), std::ios::binary) << list;
    CliProcess run = generate();
    ASSERT_EQ(run.wait(), 0) << run.err();

    const Reply mutated = sim_post_form(*sim, sim->main_host(), "/__mutate?changed=5&gone=3&seed=9", "");
    ASSERT_EQ(mutated.status, 200);
    const std::set<std::string> changed = ids_after(mutated.body, "changed");
    const std::set<std::string> gone = ids_after(mutated.body, "gone");
    ASSERT_EQ(changed.size(), 5u);
    ASSERT_EQ(gone.size(), 3u);

    const fs::path report = work.path() / "report.csv";
    CliProcess watch = cli({"watch", "--json", "--report", report.string()});
    ASSERT_EQ(watch.wait(), 0) << watch.err();
    const std::string json = watch.out();
    EXPECT_NE(json.find("{\"checked\": " + std::to_string(offers) +
                        ", \"price_changed\": 5, \"quantity_changed\": 0, \"gone\": 3, \"failed\": 0"),
              std::string::npos)
        << json;
    EXPECT_EQ(changes_in(json, "price"), changed);
    EXPECT_EQ(changes_in(json, "gone"), gone);
    const std::string csv = common::gbk_to_utf8(read_bytes(report));
    EXPECT_EQ(csv.rfind("宝贝ID,标题,状态,原值,新值", 0), 0u) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 5 + 3);

    std::string error;
    auto history = history::CopyHistory::open(database(), error);
    auto checks = history::Database::open(database(), std::chrono::milliseconds(1000), error)
                      ->prepare("SELECT count(*) FROM checks");
    ASSERT_TRUE(checks && checks->step());
    EXPECT_EQ(checks->number(0), static_cast<std::int64_t>(offers));

    sim_get(*sim, sim->main_host(), "/__reset");
    CliProcess again = cli({"watch"});
    ASSERT_EQ(again.wait(), 0) << again.err();
    EXPECT_NE(again.out().find("货源检查：" + std::to_string(offers) +
                               " 个宝贝，价格变化 0，库存变化 0，已下架 0，失败 0"),
              std::string::npos)
        << again.out();
}

}  // namespace
}  // namespace quorvane::testing
