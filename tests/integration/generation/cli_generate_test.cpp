// quorvane-cli generate against the sandbox marketplace: both package formats checked against the sim's
// catalogue, the credential rotation, the picture failure modes, injected faults, pause and stop by
// signal, and a package that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "catalogue.h"
#include "common/encoding.h"
#include "common/gbk_text.h"
#include "generation/description.h"
#include "generation/offer_extraction.h"
#include "generation_support.h"
#include "itemlist/list_file.h"
#include "sim_options.h"
#include "support/full_disk.h"
#include "support/sim_client.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

struct CliResult {
    int exit_code = -1;
    std::string out, err;
};

class CliGenerate : public ::testing::Test {
  protected:
    void start_sim(std::vector<std::string> flags) {
        sim_flags = flags;
        sim = std::make_unique<SimProcess>(flags);
        ASSERT_TRUE(sim->running());
    }
    void write_list(const std::string& gbk) { std::ofstream(list_path(), std::ios::binary) << gbk; }
    fs::path list_path() const { return work.path() / "list.txt"; }
    fs::path package_path() const { return work.path() / "out" / "pack.csv"; }
    fs::path package_folder() const { return work.path() / "out" / "pack"; }
    CliResult generate(const std::string& options) {
        write_options(work.path() / "home", *sim, options);
        CliProcess cli(work.path() / "home",
                       {"generate", "--list", list_path().string(), "--out", package_path().string()},
                       work.path());
        CliResult run;
        run.exit_code = cli.wait();
        run.out = cli.out();
        run.err = cli.err();
        return run;
    }
    sim::Catalogue catalogue() const {
        std::vector<std::string> flags = sim_flags;
        std::string error;
        const auto options = sim::parse_sim_options(flags, error);
        return sim::Catalogue(*options, sim->port());
    }
    std::vector<itemlist::ItemRow> rows_left() const {
        return itemlist::parse_list_file(read_bytes(list_path()));
    }
    std::string run_until_the_disk_fills(SmallFileSystem& disk, const fs::path& package,
                                         const std::string& list);

    TempDir work;
    std::vector<std::string> sim_flags;
    std::unique_ptr<SimProcess> sim;
};

// The subject as the package must show it: the API's subject text (entities undecoded, CDATA opened)
// through the title clean-up.
std::string expected_subject(const sim::Offer& offer) {
    std::string raw = offer.subject_xml;
    if (raw.rfind("<![CDATA[", 0) == 0) {
        raw = raw.substr(9, raw.size() - 12);
    }
    return common::gbk_to_utf8(generation::clean_subject(common::utf8_to_gbk(raw)));
}

std::vector<std::string> picture_names(const std::string& field) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < field.size();) {
        const std::size_t end = field.find(":|;", at);
        if (end == std::string::npos) {
            break;
        }
        names.push_back(field.substr(at, field.find(':', at) - at));
        at = end + 3;
    }
    return names;
}

std::string unquoted(const std::string& field) {
    return field.size() >= 2 && field.front() == '"' && field.back() == '"'
               ? field.substr(1, field.size() - 2)
               : field;
}

class CliGenerateFormats : public CliGenerate, public ::testing::WithParamInterface<bool> {};

TEST_P(CliGenerateFormats, FiftyOffersMatchTheCatalogue) {
    const bool listing_assistant = GetParam();
    start_sim({"--gallery-pictures", "2", "--description-pictures", "2"});
    write_list(fetch_list(*sim, 48) + "坏的||999000000001||1.00||http://x/\r\n没有ID||||1.00||http://x/\r\n");
    const CliResult run = generate(std::string("[DL_PIC]\ndownload=真\n[SAVE]\ntype=") +
                                   (listing_assistant ? "4" : "5") + "\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("下载总数： 49\n成功下载： 48\n下载失败： 1\n"), std::string::npos) << run.out;
    EXPECT_EQ(count_lines_with(run.out, " 文件写成功！"), 1);

    // Only the failed row is left in the list file (the row without an id was removed at the start).
    const auto left = rows_left();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].offer_id, "999000000001");

    const auto rows = package_rows(read_bytes(package_path()), listing_assistant);
    ASSERT_EQ(rows.size(), 48u);
    const auto offers = catalogue();
    std::set<std::string> seen_subjects;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), listing_assistant ? 25u : 48u);
        const std::string subject = unquoted(row[listing_assistant ? 1 : 0]);
        const std::string pictures = unquoted(row[listing_assistant ? 3 : 28]);
        const std::string description = unquoted(row[listing_assistant ? 7 : 20]);
        const sim::Offer* offer = nullptr;
        if (listing_assistant) {
            for (const auto& candidate : offers.offers()) {
                if (expected_subject(candidate) == subject && candidate.category_id == row[2]) {
                    offer = &candidate;
                }
            }
        } else {
            offer = offers.find_offer(row[36]);
        }
        ASSERT_NE(offer, nullptr) << subject;
        EXPECT_EQ(subject, expected_subject(*offer));
        EXPECT_TRUE(seen_subjects.insert(subject + offer->id).second);
        const auto names = picture_names(pictures);
        EXPECT_EQ(names.size(), offer->gallery.size());
        for (const std::string& name : names) {
            EXPECT_EQ(name.size(), 32u);
            EXPECT_TRUE(fs::exists(package_folder() / (name + (listing_assistant ? ".ali" : ".tbi"))))
                << name;
        }
        // Every local picture address in the description names a file below the package folder.
        const std::string local = "file://" + package_folder().string() + "/";
        for (std::size_t at = description.find(local); at != std::string::npos;
             at = description.find(local, at + 1)) {
            const std::size_t end = description.find("\"\"", at);
            EXPECT_TRUE(fs::exists(description.substr(at + 7, end - at - 7)))
                << description.substr(at, end - at);
        }
        if (listing_assistant) {
            EXPECT_EQ(row[0], "0");
            EXPECT_EQ(row[14], offer->amount);
            EXPECT_EQ(row[21], offer->sku_trade_supported == "true" ? "1" : "0");
        } else {
            EXPECT_EQ(row[9], offer->amount);
            EXPECT_EQ(row[7], offer->retail_price);
        }
    }
    // Nothing was written outside the package folder and the package file.
    for (const auto& entry : fs::recursive_directory_iterator(work.path() / "out")) {
        const fs::path relative = fs::relative(entry.path(), work.path() / "out");
        EXPECT_TRUE(relative == "pack.csv" || relative.begin()->string() == "pack") << relative;
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, CliGenerateFormats, ::testing::Bool());

TEST_F(CliGenerate, CredentialRotationAfterAQuotaError) {
    start_sim({"--credentials", "3", "--bad-credentials", "1", "--gallery-pictures", "0"});
    write_list(fetch_list(*sim, 10));
    const CliResult run = generate("");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("成功下载： 10\n"), std::string::npos);
    const int retries = count_lines_with(run.out, "个宝贝下载失败！正在重试！");
    EXPECT_GE(retries, 5);  // every worker starts with the first credential
    EXPECT_EQ(count_lines_with(run.out, "请联系工具开始页下方的在线客服"), 0);
    const std::string stats = sim_get(*sim, sim->main_host(), "/__stats").body;
    const auto pairs = restored_credentials(*sim);
    ASSERT_EQ(pairs.size(), 3u);
    const auto requests = [&](const Pair& pair) { return counter(stats, pair.appkey); };
    EXPECT_EQ(requests(pairs[0]), static_cast<std::uint64_t>(retries));
    EXPECT_EQ(requests(pairs[1]), static_cast<std::uint64_t>(retries));
    EXPECT_EQ(requests(pairs[0]) + requests(pairs[1]) + requests(pairs[2]), 10u + retries);
}

TEST_F(CliGenerate, OneBadCredentialIsTriedTwicePerOffer) {
    start_sim({"--credentials", "1", "--bad-credentials", "1", "--gallery-pictures", "0"});
    write_list(fetch_list(*sim, 3));
    const CliResult run = generate("");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_lines_with(run.out, "个宝贝下载失败！正在重试！"), 3);
    EXPECT_EQ(
        count_lines_with(run.out, "个宝贝下载失败！####################请联系工具开始页下方的在线客服！"), 3);
    EXPECT_NE(run.out.find("成功下载： 0\n下载失败： 3\n"), std::string::npos);
    EXPECT_EQ(rows_left().size(), 3u);
    EXPECT_EQ(package_rows(read_bytes(package_path()), false).size(), 0u);
}

TEST_F(CliGenerate, PictureFailureModes) {
    // Per offer: four img pictures (taobao-jpg, other-png, drop, flaky) and one background picture. The
    // background pass only finds pictures of descriptions sent in CDATA: an escaped description's quotes
    // come out quadrupled, which its pattern does not match.
    struct Case {
        std::string options;
        int d1, d2, d3, d4, d5;          // lines of the img pictures
        int bg_d1, bg_d3, bg_d4, bg_d5;  // lines of the background picture, when found
    };
    const Case cases[] = {
        {"fall=1\n", 4, 0, 0, 0, 0, 1, 0, 0, 0},
        {"fall=2\n", 4, 0, 2, 0, 0, 1, 1, 0, 0},
        {"fall=3\n", 4, 0, 0, 2, 0, 1, 0, 1, 1},
        {"fall=3\ntaobao_only=真\n", 3, 1, 0, 0, 0, 1, 0, 0, 0},
    };
    const std::vector<std::string> flags = {"--description-kinds",
                                            "taobao-jpg,other-png,drop,flaky,background-drop",
                                            "--gallery-kinds", "main,gone"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        start_sim(flags);
        const std::string list = fetch_list(*sim, 4);
        write_list(list);
        int found = 0;
        const auto offers = catalogue();
        for (const auto& row : itemlist::parse_list_file(list)) {
            found += offers.find_offer(row.offer_id)->details_in_cdata ? 1 : 0;
        }
        fs::remove_all(work.path() / "out");
        const CliResult run = generate("[DL_PIC]\ndownload=真\n" + c.options);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto lines = [&](const std::string& piece) { return count_lines_with(run.out, piece); };
        EXPECT_EQ(lines("个宝贝 描述图片 ") - lines("非淘宝空间图片") - lines("字节集为0"),
                  4 * c.d1 + found * c.bg_d1);
        EXPECT_EQ(lines("非淘宝空间图片 已跳过"), 4 * c.d2);
        EXPECT_EQ(lines("字节集为0 已经删除"), 4 * c.d3 + found * c.bg_d3);
        EXPECT_EQ(lines("字节集为0 正在重新下载"), 4 * c.d4 + found * c.bg_d4);
        EXPECT_EQ(lines("重新下载失败===已经删除图片"), 4 * c.d5 + found * c.bg_d5);
        EXPECT_EQ(lines("主图不存在，已跳过："), 4);
        EXPECT_EQ(lines("根据设置，正在进行描述超链接处理"), 1);
        EXPECT_EQ(lines("描述超链接处理完毕"), 1);
        EXPECT_NE(run.out.find("成功下载： 4\n"), std::string::npos);
    }
}

// Every file under the package folder that a package row could name: none is empty or an error page.
void expect_only_pictures(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.front() == '.') {
            continue;
        }
        const std::string bytes = read_bytes(entry.path());
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_NE(bytes.front(), '<') << name;
        EXPECT_EQ(name.find("3C21"), std::string::npos) << name;
    }
}

// A table of picture answers over the network: a picture, a 404 page, a 500 page, a reset connection and
// an empty 200 answer, as main pictures and, in each failure mode, as description pictures.
TEST_F(CliGenerate, OnlyPicturesAreSavedAsPictures) {
    struct MainCase {
        const char* kind;
        bool offers_succeed;
        int pictures;  // per offer that succeeds
        const char* line;
    };
    const MainCase main_cases[] = {
        {"main", true, 3, nullptr},
        {"gone", true, 2, "主图不存在，已跳过："},
        {"broken", false, 0, "主图下载失败："},
        {"drop", false, 0, "主图下载失败："},
        {"empty", false, 0, "主图下载失败："},
    };
    for (const MainCase& c : main_cases) {
        SCOPED_TRACE(std::string("main picture ") + c.kind);
        start_sim(
            {"--gallery-kinds", std::string("main,") + c.kind + ",main", "--description-pictures", "0"});
        write_list(fetch_list(*sim, 2));
        fs::remove_all(work.path() / "out");
        const CliResult run = generate("");
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto rows = package_rows(read_bytes(package_path()), false);
        EXPECT_EQ(rows.size(), c.offers_succeed ? 2u : 0u);
        EXPECT_EQ(rows_left().size(), c.offers_succeed ? 0u : 2u);
        EXPECT_EQ(count_lines_with(run.out, "已保存空文件"), 0);
        if (c.line != nullptr) {
            EXPECT_EQ(count_lines_with(run.out, c.line), 2) << run.out;
        }
        int files = 0;
        for (const auto& entry : fs::directory_iterator(package_folder())) {
            files += entry.path().extension() == ".tbi" ? 1 : 0;
        }
        // The pictures of an offer that failed are gone with it.
        EXPECT_EQ(files, c.offers_succeed ? 2 * c.pictures : 0);
        for (const auto& row : rows) {
            EXPECT_EQ(picture_names(unquoted(row[28])).size(), static_cast<std::size_t>(c.pictures));
        }
        expect_only_pictures(package_folder());
    }

    start_sim({"--gallery-kinds", "main", "--description-kinds", "taobao-jpg,gone,broken,drop"});
    write_list(fetch_list(*sim, 2));
    const std::string list = read_bytes(list_path());
    for (const char* mode : {"fall=1\n", "fall=2\n", "fall=3\n"}) {
        SCOPED_TRACE(std::string("description pictures ") + mode);
        write_list(list);
        fs::remove_all(work.path() / "out");
        const CliResult run = generate(std::string("[DL_PIC]\ndownload=真\n") + mode);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("成功下载： 2\n"), std::string::npos);
        const std::string package = read_bytes(package_path());
        // Kept as web addresses (the first mode) or removed; never pointed at a saved error page.
        const bool kept = std::string_view(mode) == "fall=1\n";
        for (const char* failing : {"/img/gone/", "/img/broken/", "/img/drop/"}) {
            EXPECT_EQ(package.find(failing) != std::string::npos, kept) << failing;
        }
        expect_only_pictures(package_folder());
    }
}

TEST_F(CliGenerate, FaultsNeverLoseAnOffer) {
    start_sim({"--api-faults", "reset=0.1,hang=0.05,status500=0.05,truncate=0.05,badxml=0.05",
               "--picture-faults", "reset=0.05,truncate=0.05,hang=0.01", "--hang-ms", "2500",
               "--gallery-pictures", "2", "--description-pictures", "1", "--seed", "5"});
    const std::string list = fetch_list(*sim, 50);
    write_list(list);
    const CliResult run = generate("[NETWORK]\napi_timeout=1\n[DL_PIC]\ndownload=真\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto package = package_rows(read_bytes(package_path()), false);
    const auto left = rows_left();
    EXPECT_NE(run.out.find("下载总数： 50\n成功下载： " + std::to_string(package.size()) + "\n下载失败： " +
                           std::to_string(left.size()) + "\n"),
              std::string::npos)
        << run.out.substr(run.out.size() > 200 ? run.out.size() - 200 : 0);
    EXPECT_EQ(package.size() + left.size(), 50u);
    EXPECT_GT(left.size(), 0u);
    std::set<std::string> ids;
    for (const auto& row : package) {
        ids.insert(row[36]);
    }
    for (const auto& row : left) {
        ids.insert(row.offer_id);
    }
    for (const auto& row : itemlist::parse_list_file(list)) {
        EXPECT_EQ(ids.count(row.offer_id), 1u) << row.offer_id;
    }
}

// Waits until the program has logged at least `lines` offer starts.
bool wait_for_progress(const CliProcess& cli, int lines) {
    for (int i = 0; i < 500; ++i) {
        if (count_lines_with(cli.out(), "开始下载 第：") >= lines) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Pauses the run by signal and waits until the program took the signal (two signals of one kind sent
// before the first is taken would count as one).
bool pause(const CliProcess& cli) {
    cli.signal(SIGUSR1);
    for (int i = 0; i < 500; ++i) {
        if (cli.err().find("paused (SIGUSR1 resumes)") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(CliGenerate, PauseHoldsRequestsAndResumeFinishes) {
    start_sim({"--latency-ms", "30", "--gallery-pictures", "1", "--description-pictures", "0"});
    write_list(fetch_list(*sim, 40));
    write_options(work.path() / "home", *sim, "");
    CliProcess cli(work.path() / "home",
                   {"generate", "--list", list_path().string(), "--out", package_path().string()},
                   work.path());
    ASSERT_TRUE(wait_for_progress(cli, 6));
    cli.signal(SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // transfers in flight finish
    const auto started = [&] {
        const std::string stats = sim_get(*sim, sim->main_host(), "/__stats").body;
        return counter(stats, "api") + counter(stats, "picture");
    };
    const auto held = started();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(started(), held);
    cli.signal(SIGUSR1);
    EXPECT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_NE(cli.err().find("paused"), std::string::npos);
    EXPECT_NE(cli.err().find("resumed"), std::string::npos);
    EXPECT_NE(cli.out().find("成功下载： 40\n"), std::string::npos);
    EXPECT_TRUE(rows_left().empty());
}

TEST_F(CliGenerate, InterruptStopsWithoutPackageAndKeepsTheList) {
    start_sim({"--latency-ms", "30", "--gallery-pictures", "1", "--description-pictures", "0"});
    const std::string list = fetch_list(*sim, 40);
    write_list(list);
    write_options(work.path() / "home", *sim, "");
    CliProcess cli(work.path() / "home",
                   {"generate", "--list", list_path().string(), "--out", package_path().string()},
                   work.path());
    ASSERT_TRUE(wait_for_progress(cli, 6));
    const auto stopped_at = std::chrono::steady_clock::now();
    cli.signal(SIGINT);
    EXPECT_EQ(cli.wait(), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(package_path()));
    EXPECT_EQ(read_bytes(list_path()), list);
    EXPECT_EQ(cli.out().find("文件写"), std::string::npos);
}

// True once the process catches SIGUSR1 (its handler is set), read from the kernel's status of it.
bool catches_pause_signal(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (SIGUSR1 - 1)) & 1u;
        }
    }
    return false;
}

TEST_F(CliGenerate, SignalsRightAfterTheStartNeitherKillNorGetLost) {
    start_sim({"--latency-ms", "30", "--gallery-pictures", "1", "--description-pictures", "0"});
    const std::string list = fetch_list(*sim, 40);
    write_list(list);
    write_options(work.path() / "home", *sim, "");
    for (int round = 0; round < 3; ++round) {
        CliProcess cli(work.path() / "home",
                       {"generate", "--list", list_path().string(), "--out", package_path().string()},
                       work.path());
        bool caught = false;
        for (int i = 0; i < 2000 && !caught; ++i) {
            caught = catches_pause_signal(cli.pid());
            if (!caught) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        ASSERT_TRUE(caught) << "the signal handling is set up at the start";
        // As soon as the handling is there: a pause signal must not kill, a stop must end with 130.
        cli.signal(SIGUSR1);
        cli.signal(SIGINT);
        EXPECT_EQ(cli.wait(), 130) << cli.err();
        EXPECT_FALSE(fs::exists(package_path()));
        EXPECT_EQ(read_bytes(list_path()), list);
    }
}

TEST_F(CliGenerate, APackageThatCannotBeWrittenKeepsEveryRow) {
    start_sim({"--gallery-pictures", "1", "--description-pictures", "0"});
    const std::string list = fetch_list(*sim, 6);
    write_list(list);
    fs::create_directories(package_path());  // a folder stands where the file should go
    const CliResult run = generate("");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(count_lines_with(run.out, " 文件写入失败：" + package_path().string()), 1);
    EXPECT_EQ(count_lines_with(run.out, "文件写成功"), 0);
    EXPECT_NE(run.err.find(package_path().string()), std::string::npos);
    EXPECT_EQ(rows_left().size(), 6u);
    // No totals after a failed write: "成功下载" would read as a success.
    EXPECT_EQ(run.out.find("下载总数"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("成功下载"), std::string::npos);
}

TEST_F(CliGenerate, AnExistingPackageIsReplacedOnlyWithOverwrite) {
    start_sim({"--gallery-pictures", "1", "--description-pictures", "0"});
    const std::string list = fetch_list(*sim, 3);
    write_list(list);
    fs::create_directories(package_path().parent_path());
    std::ofstream(package_path(), std::ios::binary) << "the first run's package";
    CliResult run = generate("");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("already exists; give --overwrite"), std::string::npos) << run.err;
    EXPECT_EQ(read_bytes(package_path()), "the first run's package");
    EXPECT_FALSE(fs::exists(package_folder())) << "the probe's folder goes again";
    EXPECT_EQ(read_bytes(list_path()), list);
    EXPECT_EQ(requests_made(*sim), 0u);

    CliProcess cli(
        work.path() / "home",
        {"generate", "--list", list_path().string(), "--out", package_path().string(), "--overwrite"},
        work.path());
    ASSERT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_EQ(package_rows(read_bytes(package_path()), false).size(), 3u);
    EXPECT_TRUE(rows_left().empty());
}

// A folder that takes no file is found before the first request: exit 1 with the message, the list as it
// was, nothing fetched.
TEST_F(CliGenerate, AFolderThatTakesNoFileIsRefusedBeforeAnyRequest) {
    start_sim({"--gallery-pictures", "1", "--description-pictures", "0"});
    const std::string list = fetch_list(*sim, 3);
    write_list(list);
    std::ofstream(work.path() / "blocker") << "a file";
    fs::create_directories(work.path() / "out");
    std::ofstream(work.path() / "out" / "taken") << "a file";
    struct Case {
        fs::path package;
        fs::path refused;  // the folder named in the message
    };
    const Case cases[] = {
        {work.path() / "blocker" / "pack.csv", work.path() / "blocker" / "pack"},
        {work.path() / "out" / "taken.csv", work.path() / "out" / "taken"},
    };
    write_options(work.path() / "home", *sim, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.string());
        CliProcess cli(work.path() / "home",
                       {"generate", "--list", list_path().string(), "--out", c.package.string()},
                       work.path());
        EXPECT_EQ(cli.wait(), 1);
        EXPECT_NE(cli.err().find("文件夹无法写入：" + c.refused.string()), std::string::npos) << cli.err();
        EXPECT_EQ(read_bytes(list_path()), list);
        EXPECT_EQ(requests_made(*sim), 0u);
        EXPECT_EQ(cli.out().find("开始下载"), std::string::npos);
    }
}

// --out that is the list file (by any name) or that has no base name is a usage error, before anything
// starts.
TEST_F(CliGenerate, AnOutThatIsTheListOrHasNoBaseNameIsRefused) {
    start_sim({"--gallery-pictures", "0"});
    const std::string list = fetch_list(*sim, 2);
    write_list(list);
    fs::create_directories(work.path() / "dir");
    fs::create_symlink(list_path(), work.path() / "dir" / "link.txt");
    fs::create_hard_link(list_path(), work.path() / "dir" / "hard.txt");
    const std::string outs[] = {
        list_path().string(),
        fs::relative(list_path(), fs::current_path()).string(),
        (work.path() / "dir" / ".." / "list.txt").string(),
        (work.path() / "dir" / "link.txt").string(),
        (work.path() / "dir" / "hard.txt").string(),
        (work.path() / "dir" / "pack").string(),
        (work.path() / "dir" / ".pack.csv").string(),
    };
    write_options(work.path() / "home", *sim, "");
    for (const std::string& out : outs) {
        SCOPED_TRACE(out);
        CliProcess cli(work.path() / "home",
                       {"generate", "--list", list_path().string(), "--out", out, "--overwrite"},
                       work.path());
        EXPECT_EQ(cli.wait(), 2) << cli.err();
        EXPECT_EQ(read_bytes(list_path()), list);
        EXPECT_EQ(requests_made(*sim), 0u);
    }
    // Nothing was made in dir: no offer folder, no picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path() / "dir"), fs::directory_iterator()), 2);
}

// An offer whose description pictures cannot be written (a file stands where its folder goes) fails with
// the line naming the picture file; its row stays, the other offers succeed.
TEST_F(CliGenerate, APictureFolderBlockedByAFileFailsItsOffer) {
    start_sim({"--gallery-pictures", "1", "--description-pictures", "2"});
    const std::string list = fetch_list(*sim, 6);
    write_list(list);
    const auto rows = itemlist::parse_list_file(list);
    const auto offers = catalogue();
    const auto folder_of = [&](const std::string& offer_id) {
        const std::string subject = common::utf8_to_gbk(expected_subject(*offers.find_offer(offer_id)));
        return common::gbk_to_utf8(generation::offer_folder_name(subject));
    };
    const std::string blocked = folder_of(rows[0].offer_id);
    std::set<std::string> failing;
    for (const auto& row : rows) {
        if (folder_of(row.offer_id) == blocked) {
            failing.insert(row.offer_id);
        }
    }
    fs::create_directories(package_folder());
    std::ofstream(package_folder() / blocked) << "in the way";
    const CliResult run = generate("[DL_PIC]\ndownload=真\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_lines_with(run.out, " 图片写入失败：" + (package_folder() / blocked).string() + "/"),
              static_cast<int>(failing.size()))
        << run.out;
    EXPECT_NE(run.out.find("成功下载： " + std::to_string(6 - failing.size()) + "\n"), std::string::npos);
    std::set<std::string> left;
    for (const auto& row : rows_left()) {
        left.insert(row.offer_id);
    }
    EXPECT_EQ(left, failing);
    EXPECT_EQ(package_rows(read_bytes(package_path()), false).size(), 6 - failing.size());
}

// A collect into the list file while generate runs: its rows stay in the file; generate takes off only the
// rows of its own offers that succeeded.
TEST_F(CliGenerate, RowsCollectedDuringTheRunStay) {
    start_sim({"--latency-ms", "20", "--gallery-pictures", "1", "--description-pictures", "0"});
    const std::string list = fetch_list(*sim, 10) + "x||999000000001||1||http://x/\r\n";
    write_list(list);
    write_options(work.path() / "home", *sim, "[NETWORK]\nbrowser_pause_ms=10\n");
    CliProcess cli(work.path() / "home",
                   {"generate", "--list", list_path().string(), "--out", package_path().string()},
                   work.path());
    ASSERT_TRUE(wait_for_progress(cli, 2));
    ASSERT_TRUE(pause(cli));  // held while the collect goes
    fs::create_directories(work.path() / "collect");
    CliProcess collect(
        work.path() / "home",
        {"collect", "--mode", "shop", "--list", list_path().string(), "http://" + sim->host("shop2") + "/"},
        work.path() / "collect");
    ASSERT_EQ(collect.wait(), 0) << collect.err();
    const auto collected = itemlist::remove_rows(rows_left(), itemlist::parse_list_file(list));
    ASSERT_GT(collected.size(), 0u);
    EXPECT_EQ(cli.out().find("下载总数"), std::string::npos) << "the run was still going";
    cli.signal(SIGUSR1);
    ASSERT_EQ(cli.wait(), 0) << cli.err();
    auto expected = collected;
    expected.insert(expected.begin(), itemlist::parse_list_file(list).back());  // the failed row
    EXPECT_EQ(rows_left(), expected);
}

// True while the process has not ended (a process that ended but was not waited for yet counts as ended).
bool still_running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The other way round: a run ends while a collect goes. The collect appends its rows to the list as the run
// left it, so the offers that succeeded do not come back.
TEST_F(CliGenerate, OffersTakenOffDuringACollectStayOff) {
    start_sim({"--latency-ms", "20", "--gallery-pictures", "1", "--description-pictures", "0", "--seed", "17",
               "--shops", "6", "--offers-per-shop", "20"});
    const std::string list = fetch_list(*sim, 6) + "x||999000000001||1||http://x/\r\n";
    write_list(list);
    write_options(work.path() / "home", *sim, "[NETWORK]\nbrowser_pause_ms=10\n");
    CliProcess cli(work.path() / "home",
                   {"generate", "--list", list_path().string(), "--out", package_path().string()},
                   work.path());
    ASSERT_TRUE(wait_for_progress(cli, 1));
    ASSERT_TRUE(pause(cli));
    fs::create_directories(work.path() / "collect");
    // The big shop: thirty list pages keep the collect going well past the run's end.
    CliProcess collect(work.path() / "home",
                       {"collect", "--mode", "shop", "--pages", "1-30", "--list", list_path().string(),
                        "http://" + sim->host("shop5") + "/"},
                       work.path() / "collect");
    // It has read the list once it logs.
    for (int i = 0; i < 500 && collect.out().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(collect.out().empty());
    cli.signal(SIGUSR1);
    ASSERT_EQ(cli.wait(), 0) << cli.err();
    EXPECT_TRUE(still_running(collect.pid())) << "the collect was to outlast the run";
    ASSERT_EQ(collect.wait(), 0) << collect.err();
    const auto rows = rows_left();
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows.front().offer_id, "999000000001");  // the failed row stays first
    const auto started = itemlist::parse_list_file(list);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i + 1 < started.size(); ++i) {
            EXPECT_NE(row, started[i]) << "a row that succeeded came back: " << row.offer_id;
        }
    }
}

// The list file's folder fills up during the run: the package is written, but the list cannot be
// rewritten, which ends with exit 1 and the message.
TEST_F(CliGenerate, AListThatCannotBeRewrittenEndsWithExitOne) {
    start_sim({"--latency-ms", "20", "--gallery-pictures", "1", "--description-pictures", "0"});
    SmallFileSystem disk(work.path() / "disk", 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    const fs::path list = work.path() / "disk" / "list.txt";
    const std::string rows = fetch_list(*sim, 8) + "x||999000000001||1||http://x/\r\n";
    std::ofstream(list, std::ios::binary) << rows;
    write_options(work.path() / "home", *sim, "");
    CliProcess cli(work.path() / "home",
                   {"generate", "--list", list.string(), "--out", package_path().string()}, work.path());
    ASSERT_TRUE(wait_for_progress(cli, 1));
    ASSERT_TRUE(pause(cli));
    ASSERT_TRUE(disk.fill());
    cli.signal(SIGUSR1);
    EXPECT_EQ(cli.wait(), 1) << cli.err();
    EXPECT_NE(cli.err().find("cannot rewrite the list file"), std::string::npos) << cli.err();
    EXPECT_EQ(package_rows(read_bytes(package_path()), false).size(), 8u);
    EXPECT_EQ(read_bytes(list), rows);
}

// The package's disk fills up after three offers have started (the run held paused meanwhile). Returns the
// program's output; the run must have ended with exit 1, no package, no totals and its list untouched.
std::string CliGenerate::run_until_the_disk_fills(SmallFileSystem& disk, const fs::path& package,
                                                  const std::string& list) {
    CliProcess cli(work.path() / "home",
                   {"generate", "--list", list_path().string(), "--out", package.string()}, work.path());
    EXPECT_TRUE(wait_for_progress(cli, 3));
    EXPECT_TRUE(pause(cli));
    EXPECT_TRUE(disk.fill());
    cli.signal(SIGUSR1);
    EXPECT_EQ(cli.wait(), 1) << cli.err();
    const std::string out = cli.out();
    EXPECT_EQ(count_lines_with(out, " 文件写入失败：" + package.string()), 1) << out;
    EXPECT_EQ(count_lines_with(out, "文件写成功"), 0);
    EXPECT_EQ(out.find("成功下载"), std::string::npos);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(read_bytes(list_path()), list);
    return out;
}

// A full disk during the run, with pictures: the offers whose pictures cannot be written fail with their
// line and take their main pictures away again, which may leave room for the package. Either the package
// cannot be written (exit 1, the list untouched) or it holds the offers that succeeded and the list holds
// the others: no offer is lost or counted twice.
TEST_F(CliGenerate, AFullDiskUnderThePicturesLosesNoOffer) {
    start_sim({"--latency-ms", "20", "--gallery-pictures", "2", "--description-pictures", "0"});
    SmallFileSystem disk(work.path() / "disk", 4096);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    const fs::path package = work.path() / "disk" / "pack.csv";
    const std::string list = fetch_list(*sim, 30);
    write_list(list);
    write_options(work.path() / "home", *sim, "");
    CliProcess cli(work.path() / "home",
                   {"generate", "--list", list_path().string(), "--out", package.string()}, work.path());
    ASSERT_TRUE(wait_for_progress(cli, 3));
    ASSERT_TRUE(pause(cli));
    ASSERT_TRUE(disk.fill());
    cli.signal(SIGUSR1);
    const int exit_code = cli.wait();
    const std::string out = cli.out();
    EXPECT_GE(count_lines_with(out, " 图片写入失败：" + (work.path() / "disk" / "pack").string() + "/"), 1)
        << out;
    if (exit_code == 1) {
        EXPECT_FALSE(fs::exists(package));
        EXPECT_EQ(read_bytes(list_path()), list);
    } else {
        ASSERT_EQ(exit_code, 0) << cli.err();
        const auto rows = package_rows(read_bytes(package), false);
        EXPECT_EQ(rows.size() + rows_left().size(), 30u);
        EXPECT_GT(rows_left().size(), 0u);
    }
}

// A full disk during the run without pictures: the journal is all that grows; the offers whose record
// cannot be written fail with their line, the records before them stay readable, and once there is room
// again --resume ends in a package that holds every offer once.
TEST_F(CliGenerate, AFullDiskDuringTheRunReportsNoSuccessAndLosesNoRecord) {
    struct Case {
        const char* gallery_pictures;
        std::string failure_line;
    };
    const fs::path package = work.path() / "disk" / "pack.csv";
    const Case cases[] = {
        {"0", "续传记录写入失败："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure_line);
        start_sim(
            {"--latency-ms", "20", "--gallery-pictures", c.gallery_pictures, "--description-pictures", "0"});
        SmallFileSystem disk(work.path() / "disk", 4096);
        if (!disk.mounted()) {
            GTEST_SKIP() << "mounting a tmpfs is not permitted here";
        }
        const std::string list = fetch_list(*sim, 30);
        write_list(list);
        write_options(work.path() / "home", *sim, "");
        const std::string out = run_until_the_disk_fills(disk, package, list);
        EXPECT_GE(count_lines_with(out, c.failure_line), 1) << out;

        disk.release();
        CliProcess resumed(
            work.path() / "home",
            {"generate", "--list", list_path().string(), "--out", package.string(), "--resume"}, work.path());
        ASSERT_EQ(resumed.wait(), 0) << resumed.err();
        // Thirty rows, no two alike: each offer once.
        const auto rows = package_rows(read_bytes(package), false);
        EXPECT_EQ(rows.size(), 30u);
        EXPECT_EQ(std::set<std::vector<std::string>>(rows.begin(), rows.end()).size(), 30u);
        EXPECT_EQ(read_bytes(list_path()), "");
    }
}

TEST_F(CliGenerate, UsageErrorsAndTheRowLimit) {
    start_sim({});
    std::string many;
    for (int i = 0; i < 1001; ++i) {
        many += "t||" + std::to_string(100000 + i) + "||1||x\r\n";
    }
    write_list(many);
    CliResult run = generate("");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"),
              std::string::npos);
    EXPECT_EQ(read_bytes(list_path()), many);
    write_list("");
    EXPECT_EQ(generate("").exit_code, 2);
    CliProcess missing(work.path() / "home", {"generate", "--list", list_path().string()}, work.path());
    EXPECT_EQ(missing.wait(), 2);
}

}  // namespace
}  // namespace quorvane::testing
