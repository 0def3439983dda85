// `quorvane-cli collect` against the sandbox marketplace: the list file grows by the collected rows, the
// log lines come on standard output, and a page range that is missing or refused ends with exit code 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/encoding.h"
#include "itemlist/list_file.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

struct CliRun {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

CliRun run_collect(const TempDir& home, const std::string& arguments) {
    const std::string err_path = (home.path() / "stderr.txt").string();
    const std::string line = std::string(QUORVANE_CLI_PATH) + " --home '" + home.str() + "' collect " +
                             arguments + " </dev/null 2>'" + err_path + "'";
    CliRun run;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_path);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    return run;
}

std::size_t list_rows(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return itemlist::parse_list_file(text.str()).size();
}

TEST(CollectCommand, CollectsIntoTheListFileAndAsksForARangeAboveThirtyFivePages) {
    SimProcess sim({"--seed", "17", "--shops", "6", "--offers-per-shop", "20"});
    ASSERT_TRUE(sim.running());
    TempDir home;
    std::filesystem::create_directories(home.path() / "options");
    std::ofstream(home.path() / "options" / "options.ini")
        << sim.endpoints_section() << "\n[NETWORK]\nbrowser_pause_ms=10\n";
    const std::filesystem::path list = home.path() / "list.txt";
    const std::string list_option = "--list '" + list.string() + "' ";

    CliRun run = run_collect(home, "--mode shop " + list_option + "http://" + sim.host("shop1") + "/");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(list_rows(list), 20u);
    EXPECT_NE(run.out.find("共搜索到：20 个商品\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos);

    // The big shop has 37 pages: without --pages and without a terminal the prompt's text ends the run.
    const std::string big = "http://" + sim.host("shop5") + "/";
    run = run_collect(home, "--mode shop " + list_option + big);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("一次性列出宝贝太多有可能引起阿里锁定IP！"), std::string::npos) << run.err;
    run = run_collect(home, "--mode shop --pages 1-37 " + list_option + big);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("超始页大于结束页或间隔大于35页！请修改！"), std::string::npos) << run.err;
    EXPECT_EQ(list_rows(list), 20u);

    // Pages 36 and 37 hold three offers; the rows already in the file stay.
    run = run_collect(home, "--mode shop --pages 36-37 " + list_option + big);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(list_rows(list), 23u);

    // A single offer page that is not one: the failure line, and the file keeps its rows.
    run =
        run_collect(home, "--mode single " + list_option + "http://" + sim.host("detail") + "/offer/1.html");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("地址输入不正确，未识别到宝贝！\n"), std::string::npos) << run.out;
    EXPECT_EQ(list_rows(list), 23u);

    EXPECT_EQ(run_collect(home, "--mode everything " + list_option + big).exit_code, 2);
    EXPECT_EQ(run_collect(home, "--mode shop --pages 7 " + list_option + big).exit_code, 2);
    EXPECT_EQ(run_collect(home, "--mode shop " + big).exit_code, 2);
}

}  // namespace
}  // namespace quorvane::testing
