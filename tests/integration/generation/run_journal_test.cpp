// The run journal through quorvane-cli generate against the sandbox marketplace: runs killed (SIGKILL) at
// random points and continued with --resume end in the package of an uninterrupted run, fetching no offer
// again but those in flight at a kill; a torn journal tail; the refusal without --resume or --discard; a
// stopped run's journal and the journal's settings on resume; and a run over answers with 10 MB subjects
// that stays within its memory bound under a 1 GB address-space limit.
#include "generation/run_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "generation_support.h"
#include "itemlist/list_file.h"
#include "support/sanitizers.h"
#include "support/sim_client.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// The data rows of a package with the main pictures' names (digests of a time stamp) made equal, sorted:
// five workers finish offers in an order of their own, in an uninterrupted run as much as in a continued
// one.
std::vector<std::string> normalised_rows(const std::string& package) {
    static const std::regex kDigest("[0-9a-f]{32}");
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (int line = 0; start < package.size(); ++line) {
        const std::size_t end = package.find("\r\n", start);
        const std::size_t stop = end == std::string::npos ? package.size() : end;
        if (line >= 3) {
            rows.push_back(std::regex_replace(package.substr(start, stop - start), kDigest, "N"));
        }
        start = end == std::string::npos ? package.size() : end + 2;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

class RunJournalCli : public ::testing::Test {
  protected:
    void SetUp() override {
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--latency-ms", "20", "--gallery-pictures", "1", "--description-pictures", "1"});
        ASSERT_TRUE(sim->running());
        list = fetch_list(*sim, kOffers);
        for (const auto& row : itemlist::parse_list_file(list)) {
            offers.push_back(row.offer_id);
        }
        ASSERT_EQ(offers.size(), static_cast<std::size_t>(kOffers));
        write_options(home(), *sim, "[DL_PIC]\ndownload=真\n");
        std::ofstream(list_path(), std::ios::binary) << list;
    }

    fs::path home() const { return work.path() / "home"; }
    fs::path list_path() const { return work.path() / "list.txt"; }
    fs::path package_path() const { return work.path() / "out" / "pack.csv"; }
    fs::path package_folder() const { return work.path() / "out" / "pack"; }
    fs::path journal() const { return package_folder() / ".pack.csv.journal"; }
    std::vector<std::string> arguments(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> words = {"generate", "--list", list_path().string(), "--out",
                                          package_path().string()};
        words.insert(words.end(), extra.begin(), extra.end());
        return words;
    }
    // API requests per offer so far (requests a killed process had sent have arrived by then).
    std::map<std::string, std::uint64_t> fetches() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string stats = sim_get(*sim, sim->main_host(), "/__stats").body;
        std::map<std::string, std::uint64_t> counts;
        for (const std::string& offer : offers) {
            counts[offer] = counter(stats, offer);
        }
        return counts;
    }

    // The uninterrupted run's package (rows normalised); the package, its folder and the list are then
    // put back as they were before it.
    std::vector<std::string> reference_rows() {
        std::ofstream(list_path(), std::ios::binary) << list;
        CliProcess cli(home(), arguments(), work.path());
        EXPECT_EQ(cli.wait(), 0) << cli.err();
        const std::string package = read_bytes(package_path());
        fs::remove_all(work.path() / "out");
        std::ofstream(list_path(), std::ios::binary) << list;
        return normalised_rows(package);
    }

    // The program on the arguments, its output read from a fresh file (not the last process's).
    std::unique_ptr<CliProcess> start(const std::vector<std::string>& extra = {}) const {
        fs::remove(work.path() / "cli.out");
        return std::make_unique<CliProcess>(home(), arguments(extra), work.path());
    }

    // Waits until the process has logged `finished` offers as done (or 5 s passed).
    static void wait_for_done_offers(const CliProcess& cli, int finished) {
        for (int i = 0; i < 500 && count_lines_with(cli.out(), " 个宝贝 下载完成！") < finished; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // A first run killed once it has logged `finished` offers as done.
    void kill_after_done_offers(int finished) const {
        const auto process = start();
        wait_for_done_offers(*process, finished);
        process->signal(SIGKILL);
        process->wait();
    }

    static constexpr int kOffers = 100;
    TempDir work;
    std::unique_ptr<SimProcess> sim;
    std::string list;
    std::vector<std::string> offers;
};

// Run in both picture modes; the reference is the normal mode's uninterrupted run either way.
class RunJournalCliModes : public RunJournalCli, public ::testing::WithParamInterface<bool> {};

TEST_P(RunJournalCliModes, KilledAtRandomPointsAndResumedGivesTheUninterruptedPackage) {
    const bool fast = GetParam();
    const std::vector<std::string> reference = reference_rows();
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kOffers));
    std::map<std::string, std::uint64_t> before = fetches();
    const std::map<std::string, std::uint64_t> at_start = before;

    std::mt19937 random(21);
    int kills = 0;
    int exit_code = -1;
    for (int round = 0; round < 100 && exit_code != 0; ++round) {
        // --overwrite: a start after a kill between the package write and the journal's removal finishes
        // that close and then finds the package there.
        const auto process =
            fast ? start({"--resume", "--overwrite", "--fast-pictures"}) : start({"--resume", "--overwrite"});
        CliProcess& cli = *process;
        const bool kill = kills < 24;
        if (kill) {
            // A point of the run: after 0 to 2 offers of this process are done, up to 30 ms later.
            wait_for_done_offers(cli, static_cast<int>(random() % 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
            cli.signal(SIGKILL);
        }
        exit_code = cli.wait();
        kills += kill && exit_code != 0 ? 1 : 0;
        // A kill that came after the run had written its package: its journal is gone, or the next start
        // finished that close and found no row left (exit 2). Offers are reported done only once durable,
        // so a kill after a few done offers can come that late near the end.
        if (exit_code != 0 && fs::exists(package_path()) &&
            (!fs::exists(journal()) || itemlist::parse_list_file(read_bytes(list_path())).empty())) {
            exit_code = 0;
        }
        ASSERT_NE(exit_code, 2) << cli.err();
        // What this process fetched that an earlier one had fetched already: only the offers in flight at
        // the last kill (at most one per worker) and those of the journal's last group, not yet durable
        // (a group spans 200 ms, in which a worker finishes at most about four offers here).
        const std::map<std::string, std::uint64_t> after = fetches();
        int again = 0;
        for (const std::string& offer : offers) {
            again += after.at(offer) > before.at(offer) && before.at(offer) > at_start.at(offer) ? 1 : 0;
        }
        EXPECT_LE(again, 25) << "round " << round;
        before = after;
    }
    ASSERT_EQ(exit_code, 0);
    // The fast mode finishes the list in fewer rounds: a process gets further before its kill.
    EXPECT_GE(kills, fast ? 10 : 20);
    EXPECT_EQ(normalised_rows(read_bytes(package_path())), reference);
    // No unfinished journal: gone, or (a kill right after the list rewrite) holding the package-written
    // record, which the next start with rows closes.
    const auto left = generation::read_journal_summary(journal().string());
    EXPECT_TRUE(!left || left->package_written);
    EXPECT_TRUE(itemlist::parse_list_file(read_bytes(list_path())).empty());
    for (const std::string& offer : offers) {
        EXPECT_GE(before.at(offer), at_start.at(offer) + 1) << offer;
    }
}

INSTANTIATE_TEST_SUITE_P(NormalAndFastPictures, RunJournalCliModes, ::testing::Bool());

TEST_F(RunJournalCli, ATornJournalTailIsDroppedOnResume) {
    const std::vector<std::string> reference = reference_rows();
    kill_after_done_offers(8);
    ASSERT_TRUE(fs::exists(journal()));
    // A power cut in the middle of a record: its frame promises more than the file holds.
    const std::string torn = std::string("\x40\x00\x00\x00\x12\x34\x56\x78O\x30\x00\x00\x00half a row", 23);
    std::ofstream(journal(), std::ios::binary | std::ios::app) << torn;
    CliProcess cli(home(), arguments({"--resume"}), work.path());
    ASSERT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_EQ(count_lines_with(cli.out(), "继续未完成的运行：已完成 "), 1);
    EXPECT_EQ(normalised_rows(read_bytes(package_path())), reference);
}

TEST_F(RunJournalCli, AJournalRefusesAStartUntilResumeOrDiscardIsGiven) {
    kill_after_done_offers(4);
    ASSERT_TRUE(fs::exists(journal()));
    const auto before = fetches();
    CliProcess refused(home(), arguments(), work.path());
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_NE(refused.err().find(journal().string()), std::string::npos) << refused.err();
    EXPECT_NE(refused.err().find("--resume"), std::string::npos);
    EXPECT_NE(refused.err().find("--discard"), std::string::npos);
    EXPECT_EQ(fetches(), before);
    EXPECT_EQ(read_bytes(list_path()), list);

    CliProcess both(home(), arguments({"--resume", "--discard"}), work.path());
    EXPECT_EQ(both.wait(), 2);

    // Afresh: every offer is fetched again and the package holds each once.
    CliProcess discard(home(), arguments({"--discard"}), work.path());
    ASSERT_EQ(discard.wait(), 0) << discard.err();
    const auto after = fetches();
    for (const std::string& offer : offers) {
        EXPECT_EQ(after.at(offer), before.at(offer) + 1) << offer;
    }
    EXPECT_EQ(package_rows(read_bytes(package_path()), false).size(), static_cast<std::size_t>(kOffers));
    EXPECT_FALSE(fs::exists(journal()));
}

// Ctrl-C keeps the journal and says so; the run continued later uses the journal's price settings over the
// ones given then, and says so.
TEST_F(RunJournalCli, AStoppedRunKeepsItsJournalAndAResumeKeepsItsSettings) {
    const std::vector<std::string> reference = reference_rows();
    {
        const auto process = start();
        CliProcess& cli = *process;
        wait_for_done_offers(cli, 6);
        cli.signal(SIGINT);
        EXPECT_EQ(cli.wait(), 130);
        EXPECT_EQ(count_lines_with(cli.out(), "运行已停止：已完成的 "), 1) << cli.out();
        EXPECT_EQ(count_lines_with(cli.out(), journal().string() + " 中，下次开始时可以继续"), 1);
    }
    ASSERT_TRUE(fs::exists(journal()));
    CliProcess cli(home(), arguments({"--resume", "--price-factor", "3"}), work.path());
    ASSERT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_EQ(
        count_lines_with(cli.out(), "继续未完成的运行：沿用该运行的数据包格式、价格调整和图片失败处理设置"),
        1);
    EXPECT_EQ(normalised_rows(read_bytes(package_path())), reference);
}

// The offers the journal holds, by offer id.
std::vector<std::string> journal_offers(const fs::path& journal) {
    std::vector<std::string> ids;
    const auto summary = generation::read_journal_summary(journal.string());
    for (const std::string& line : summary ? summary->list_rows : std::vector<std::string>{}) {
        ids.push_back(itemlist::parse_list_file(line).front().offer_id);
    }
    return ids;
}

// The list file without the rows of these offers.
std::string list_without(const std::string& list, const std::vector<std::string>& ids) {
    std::vector<itemlist::ItemRow> rows = itemlist::parse_list_file(list);
    std::erase_if(rows, [&](const itemlist::ItemRow& row) {
        return std::find(ids.begin(), ids.end(), row.offer_id) != ids.end();
    });
    return itemlist::format_list_file(rows);
}

// A kill after the package was written (the journal holds the package-written record), before the list
// was rewritten or after it: the next run, plain or --resume, finishes that close (the delivered offers
// leave the list, the journal goes, one line) and goes on with the rest; no offer is fetched or packed twice.
TEST_F(RunJournalCli, AKillAfterThePackageWasWrittenNeverRepeatsAnOffer) {
    struct Case {
        const char* name;
        bool list_rewritten;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"after the package, then a plain run", false, {"--overwrite"}},
        {"after the package, then --resume", false, {"--resume", "--overwrite"}},
        {"after the list rewrite, then a plain run", true, {"--overwrite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(list_path(), std::ios::binary) << list;
        fs::remove_all(work.path() / "out");
        kill_after_done_offers(6);
        const std::vector<std::string> delivered = journal_offers(journal());
        ASSERT_FALSE(delivered.empty());
        {
            const auto summary = generation::read_journal_summary(journal().string());
            auto written =
                generation::RunJournal::reopen(journal().string(), summary->valid_length, summary->offers);
            ASSERT_TRUE(written && written->mark_package_written());
        }
        std::ofstream(package_path(), std::ios::binary) << "the package of the killed run";
        if (c.list_rewritten) {
            std::ofstream(list_path(), std::ios::binary) << list_without(list, delivered);
        }
        const auto before = fetches();
        CliProcess cli(home(), arguments(c.flags), work.path());
        ASSERT_EQ(cli.wait(), 0) << cli.err();
        EXPECT_EQ(count_lines_with(cli.out(), "上次的运行已写完数据包："), 1) << cli.out();
        EXPECT_EQ(count_lines_with(cli.out(), "继续未完成的运行"), 0);
        const auto after = fetches();
        std::set<std::string> packed;
        for (const auto& row : package_rows(read_bytes(package_path()), false)) {
            packed.insert(row[36]);
        }
        for (const std::string& offer : offers) {
            const bool was_delivered =
                std::find(delivered.begin(), delivered.end(), offer) != delivered.end();
            EXPECT_EQ(after.at(offer) - before.at(offer), was_delivered ? 0u : 1u) << offer;
            EXPECT_EQ(packed.count(offer), was_delivered ? 0u : 1u) << offer;
        }
        EXPECT_FALSE(fs::exists(journal()));
        EXPECT_TRUE(itemlist::parse_list_file(read_bytes(list_path())).empty());
    }
}

// A resume takes the journal's offers that are still on the list: those removed from it meanwhile stay
// out of the package (one line gives their count); a list that holds only the journal's offers closes the
// run from the journal without a request.
TEST_F(RunJournalCli, AResumeFollowsTheList) {
    kill_after_done_offers(8);
    std::vector<std::string> journalled = journal_offers(journal());
    ASSERT_GE(journalled.size(), 3u);
    const std::vector<std::string> removed(journalled.begin(), journalled.begin() + 2);
    std::ofstream(list_path(), std::ios::binary) << list_without(list, removed);
    CliProcess cli(home(), arguments({"--resume"}), work.path());
    ASSERT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_EQ(count_lines_with(cli.out(), "继续未完成的运行：续传记录中有 2 个宝贝已不在列表中"), 1)
        << cli.out();
    std::set<std::string> packed;
    for (const auto& row : package_rows(read_bytes(package_path()), false)) {
        packed.insert(row[36]);
    }
    EXPECT_EQ(packed.size(), static_cast<std::size_t>(kOffers) - 2);
    for (const std::string& offer : removed) {
        EXPECT_EQ(packed.count(offer), 0u) << offer;
    }

    // Only the journal's offers left on the list: the run closes from the journal.
    std::ofstream(list_path(), std::ios::binary) << list;
    fs::remove_all(work.path() / "out");
    kill_after_done_offers(5);
    journalled = journal_offers(journal());
    ASSERT_FALSE(journalled.empty());
    std::vector<std::string> others;
    for (const std::string& offer : offers) {
        if (std::find(journalled.begin(), journalled.end(), offer) == journalled.end()) {
            others.push_back(offer);
        }
    }
    std::ofstream(list_path(), std::ios::binary) << list_without(list, others);
    const auto before = fetches();
    CliProcess closing(home(), arguments({"--resume"}), work.path());
    ASSERT_EQ(closing.wait(), 0) << closing.err();
    EXPECT_EQ(fetches(), before);
    EXPECT_EQ(package_rows(read_bytes(package_path()), false).size(), journalled.size());
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(itemlist::parse_list_file(read_bytes(list_path())).empty());
}

// One run per package: a second generate of the same package while the first runs is refused before its
// first request (exit 2, the message naming the package); the first run ends as if alone.
TEST_F(RunJournalCli, TwoRunsNeverShareAPackage) {
    const auto first = start();
    wait_for_done_offers(*first, 2);
    const auto before = fetches();
    CliProcess second(home(), arguments({"--overwrite", "--discard"}), work.path());
    EXPECT_EQ(second.wait(), 2);
    EXPECT_NE(second.err().find("该数据包正在被另一个运行使用：" + package_path().string()),
              std::string::npos)
        << second.err();
    ASSERT_EQ(first->wait(), 0) << first->err();
    EXPECT_EQ(package_rows(read_bytes(package_path()), false).size(), static_cast<std::size_t>(kOffers));
    EXPECT_TRUE(itemlist::parse_list_file(read_bytes(list_path())).empty());
    // The second process fetched nothing: every offer was fetched once, by the first.
    const auto after = fetches();
    for (const std::string& offer : offers) {
        EXPECT_LE(after.at(offer) - before.at(offer), 1u) << offer;
    }
}

// Answers whose subjects are 10 MB each: the run completes (or fails such offers with a line) within an
// address space of 1 GB, its peak resident memory under 300 MB.
TEST(RunJournalMemory, TenMegabyteSubjectsStayUnderTheBound) {
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    }
    SimProcess sim({"--subject-bytes", "10000000", "--gallery-pictures", "1", "--description-pictures", "0"});
    ASSERT_TRUE(sim.running());
    TempDir work;
    write_options(work.path() / "home", sim, "");
    std::ofstream(work.path() / "list.txt", std::ios::binary) << fetch_list(sim, 40);
    const std::string out = (work.path() / "cli.out").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        const std::string home = (work.path() / "home").string();
        const std::string list = (work.path() / "list.txt").string();
        const std::string package = (work.path() / "pack.csv").string();
        ::execl("/bin/sh", "sh", "-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", QUORVANE_CLI_PATH, "--home",
                home.c_str(), "generate", "--list", list.c_str(), "--out", package.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    const std::string output = read_bytes(out);
    ASSERT_TRUE(WIFEXITED(status)) << output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "peak resident memory in KB";
    const int done = count_lines_with(output, "成功下载： 40");
    const int too_large = count_lines_with(output, "数据超过32MB，未能写入！");
    EXPECT_TRUE(done == 1 || too_large > 0) << output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
}

}  // namespace
}  // namespace quorvane::testing
