// The fast picture mode of quorvane-cli generate against the sandbox marketplace: its package and picture
// folder are those of the normal mode (both formats) with fewer picture requests; a pause holds every
// picture transfer; a stop leaves only whole pictures and keeps the journal; a continued run keeps the
// mode its journal recorded.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "generation/run_journal.h"
#include "generation_support.h"
#include "support/sim_client.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// Time-stamped picture names (32 hexadecimal digits) made equal.
std::string without_stamps(const std::string& text) {
    static const std::regex kDigest("[0-9a-f]{32}");
    return std::regex_replace(text, kDigest, "N");
}

// The package's rows (fields joined by tabs), stamps normalised, sorted (workers finish offers in an
// order of their own).
std::vector<std::string> package_lines(const fs::path& package, bool listing_assistant) {
    std::vector<std::string> lines;
    for (const auto& row : package_rows(read_bytes(package), listing_assistant)) {
        std::string line;
        for (const std::string& field : row) {
            line += field + "\t";
        }
        lines.push_back(without_stamps(line));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every file below the folder as (path relative to it, stamps normalised) with its bytes, sorted.
std::vector<std::pair<std::string, std::string>> folder_files(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.emplace_back(without_stamps(fs::relative(entry.path(), folder).string()),
                               read_bytes(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FastPictures : public ::testing::Test {
  protected:
    void start_sim(const std::vector<std::string>& flags, int offers) {
        sim = std::make_unique<SimProcess>(flags);
        ASSERT_TRUE(sim->running());
        list = fetch_list(*sim, offers);
        std::ofstream(list_path(), std::ios::binary) << list;
    }
    fs::path home() const { return work.path() / "home"; }
    fs::path list_path() const { return work.path() / "list.txt"; }
    fs::path package_path() const { return work.path() / "out" / "pack.csv"; }
    fs::path package_folder() const { return work.path() / "out" / "pack"; }
    fs::path journal() const { return package_folder() / ".pack.csv.journal"; }
    std::unique_ptr<CliProcess> start(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> words = {"generate", "--list", list_path().string(), "--out",
                                          package_path().string()};
        words.insert(words.end(), extra.begin(), extra.end());
        return std::make_unique<CliProcess>(home(), words, work.path());
    }
    std::uint64_t picture_requests() const {
        return counter(sim_get(*sim, sim->main_host(), "/__stats").body, "picture");
    }
    // Puts the list back and removes the package and its folder.
    void reset_output() {
        fs::remove_all(work.path() / "out");
        std::ofstream(list_path(), std::ios::binary) << list;
    }
    static bool wait_for_lines(const CliProcess& cli, const std::string& piece, int lines) {
        for (int i = 0; i < 1000; ++i) {
            if (count_lines_with(cli.out(), piece) >= lines) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempDir work;
    std::unique_ptr<SimProcess> sim;
    std::string list;
};

class FastPicturesFormats : public FastPictures, public ::testing::WithParamInterface<bool> {};

// Description pictures of every kind the sim varies (picture space or not, https, webp), the picture
// space box on and off: the fast run writes the normal run's package and folder, asking for each
// description picture once where the normal run asks twice.
TEST_P(FastPicturesFormats, AFastRunWritesWhatANormalRunWrites) {
    const bool listing_assistant = GetParam();
    start_sim({"--gallery-pictures", "3", "--description-pictures", "4"}, 24);
    for (const bool space_only : {false, true}) {
        write_options(home(), *sim,
                      std::string("[DL_PIC]\ndownload=真\ntaobao_only=") + (space_only ? "真" : "假") +
                          "\n[SAVE]\ntype=" + (listing_assistant ? "4" : "5") + "\n");
        reset_output();
        const std::uint64_t before_normal = picture_requests();
        ASSERT_EQ(start()->wait(), 0);
        const std::uint64_t normal_requests = picture_requests() - before_normal;
        const auto normal_package = package_lines(package_path(), listing_assistant);
        const auto normal_folder = folder_files(package_folder());

        reset_output();
        const std::uint64_t before_fast = picture_requests();
        const auto fast = start({"--fast-pictures"});
        ASSERT_EQ(fast->wait(), 0) << fast->err();
        const std::uint64_t fast_requests = picture_requests() - before_fast;
        EXPECT_EQ(package_lines(package_path(), listing_assistant), normal_package)
            << "space only " << space_only;
        EXPECT_EQ(folder_files(package_folder()), normal_folder) << "space only " << space_only;
        EXPECT_GT(normal_folder.size(), 24u * 3);
        EXPECT_LT(fast_requests, normal_requests) << "space only " << space_only;
        EXPECT_FALSE(fs::exists(journal()));
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, FastPicturesFormats, ::testing::Bool());

// While paused no picture request starts, not even one of an offer whose other pictures are in flight.
TEST_F(FastPictures, PauseHoldsEveryPictureTransfer) {
    start_sim({"--latency-ms", "30", "--gallery-pictures", "6", "--description-pictures", "6"}, 30);
    write_options(home(), *sim, "[DL_PIC]\ndownload=真\n");
    const auto cli = start({"--fast-pictures"});
    ASSERT_TRUE(wait_for_lines(*cli, "个宝贝 描述图片", 10));
    cli->signal(SIGUSR1);
    for (int i = 0; i < 200 && cli->err().find("paused") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // transfers in flight finish
    const std::uint64_t held = picture_requests();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(picture_requests(), held);
    cli->signal(SIGUSR1);
    EXPECT_EQ(cli->wait(), 0) << cli->err();
    EXPECT_EQ(count_lines_with(cli->out(), "成功下载： 30"), 1);
}

// A stop while pictures are in flight: every picture file left is whole (one that a full run writes,
// byte for byte) and the journal stays for a continued run, which keeps the fast mode and ends in the
// package of an uninterrupted run.
TEST_F(FastPictures, AStopLeavesWholePicturesAndAResumeKeepsTheMode) {
    start_sim({"--latency-ms", "20", "--gallery-pictures", "4", "--description-pictures", "4"}, 40);
    write_options(home(), *sim, "[DL_PIC]\ndownload=真\n");
    ASSERT_EQ(start({"--fast-pictures"})->wait(), 0);
    const auto reference_package = package_lines(package_path(), false);
    std::map<std::string, std::string> reference_named;  // description pictures: fixed names
    std::set<std::string> reference_bytes;               // every picture's bytes
    for (const auto& [name, bytes] : folder_files(package_folder())) {
        reference_named[name] = bytes;
        reference_bytes.insert(bytes);
    }
    reset_output();

    {
        const auto cli = start({"--fast-pictures"});
        ASSERT_TRUE(wait_for_lines(*cli, " 个宝贝 下载完成！", 8));
        cli->signal(SIGINT);
        EXPECT_EQ(cli->wait(), 130);
    }
    ASSERT_TRUE(fs::exists(journal()));
    const auto kept = generation::read_journal_summary(journal().string());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->settings.fast_pictures);
    for (const auto& [name, bytes] : folder_files(package_folder())) {
        if (name == ".pack.csv.journal") {
            continue;
        }
        EXPECT_TRUE(reference_bytes.count(bytes)) << name << " is not a whole picture";
        if (name.find('N') != 0) {
            EXPECT_EQ(bytes, reference_named[name]) << name;
        }
    }

    // Continued without the flag: the journal's mode is used and the line naming its settings says so.
    const std::uint64_t before = picture_requests();
    const auto resumed = start({"--resume"});
    ASSERT_EQ(resumed->wait(), 0) << resumed->err();
    EXPECT_EQ(count_lines_with(resumed->out(),
                               "沿用该运行的数据包格式、价格调整和图片失败处理设置（快速下载图片：是）"),
              1)
        << resumed->out();
    EXPECT_EQ(package_lines(package_path(), false), reference_package);
    // Each of the remaining offers' 8 pictures once, never the normal mode's 12.
    const int remaining = 40 - kept->offers;
    EXPECT_LE(picture_requests() - before, static_cast<std::uint64_t>(remaining) * 8);
}

}  // namespace
}  // namespace quorvane::testing
