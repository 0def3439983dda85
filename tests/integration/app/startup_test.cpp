// Start-up of the command-line program against the sandbox marketplace: the credentials come from the
// configuration endpoint, start-up ends when none come back, and no credential value ever reaches the
// program's output or any file of its run directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/files.h"
#include "credentials/credential_bootstrap.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "transport/transport.h"

namespace quorvane {
namespace {

struct CliRun {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

// Runs the program through the shell: `prefix` goes before it (environment settings), `arguments` after.
CliRun run_cli_line(const std::string& prefix, const std::string& arguments) {
    const std::string line = prefix + " " + std::string(QUORVANE_CLI_PATH) + " " + arguments + " 2>&1";
    CliRun run;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CliRun run_cli(const std::filesystem::path& home, const std::string& command) {
    return run_cli_line("", "--home '" + home.string() + "' " + command);
}

std::vector<std::string> entries_of(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void write_endpoints(const std::filesystem::path& home, const testing::SimProcess& sim) {
    std::filesystem::create_directories(home / "options");
    std::ofstream(home / "options" / "options.ini") << sim.endpoints_section();
}

std::string read_whole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(Startup, CredentialsComeFromTheSimAndStayOutOfOutputAndFiles) {
    testing::SimProcess sim({"--credentials", "3"});
    ASSERT_TRUE(sim.running());
    testing::TempDir home;
    write_endpoints(home.path(), sim);

    const CliRun run = run_cli(home.path(), "startup");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("credentials: 3 pair(s) loaded"), std::string::npos) << run.output;

    // The values the program restored, read independently from the same document.
    transport::Transport transport;
    std::string method;
    std::string referer;
    const credentials::CredentialPool pool = credentials::read_credential_document(transport.com_http_request(
        credentials::credential_document_address(sim.config_base()), method, referer));
    ASSERT_EQ(pool.size(), 3u);

    std::vector<std::pair<std::string, std::string>> places = {{"program output", run.output}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.is_regular_file()) {
            places.emplace_back(entry.path().string(), read_whole(entry.path()));
        }
    }
    for (const credentials::ApiCredential& credential : pool) {
        ASSERT_EQ(credential.appkey.size(), credentials::kAppKeyLength);
        ASSERT_EQ(credential.appsecret.size(), credentials::kAppSecretLength);
        for (const auto& [where, text] : places) {
            EXPECT_EQ(text.find(credential.appkey), std::string::npos) << "app key in " << where;
            EXPECT_EQ(text.find(credential.appsecret), std::string::npos) << "app secret in " << where;
        }
    }
}

TEST(Startup, NoCredentialEndsStartUpWithTheMessage) {
    testing::SimProcess sim({"--credentials", "0"});
    ASSERT_TRUE(sim.running());
    testing::TempDir home;
    write_endpoints(home.path(), sim);
    const CliRun run = run_cli(home.path(), "startup");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.output.find("预定信息 加载失败，请重新启动--"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("save path:"), std::string::npos) << "start-up went on after the failure";
}

// A run directory keeps the file system's bytes: a name GBK can hold is used as it is (its options file is
// read), one it cannot hold is refused with a message and exit 2, and no "?" folder appears beside it.
TEST(Startup, RunDirectoryNamesAreUsedAsTheyAreOrRefused) {
    testing::SimProcess sim({"--credentials", "3"});
    ASSERT_TRUE(sim.running());
    testing::TempDir parent;

    const std::filesystem::path chinese = parent.path() / "josé 目录";
    write_endpoints(chinese, sim);
    std::ofstream(chinese / "options" / "options.ini", std::ios::app) << "[SAVE]\ntype=4\n[DL_PIC]\nfall=2\n";
    const CliRun good = run_cli(chinese, "startup");
    EXPECT_EQ(good.exit_code, 0) << good.output;
    EXPECT_NE(good.output.find("credentials: 3 pair(s) loaded"), std::string::npos) << good.output;
    EXPECT_NE(good.output.find("package format: 4\npicture failure mode: 2\n"), std::string::npos)
        << good.output;
    EXPECT_NE(good.output.find("save path: " + chinese.string() + "/aliT"), std::string::npos) << good.output;

    const std::filesystem::path bjorn = parent.path() / "björn";
    write_endpoints(bjorn, sim);
    const CliRun refused = run_cli(bjorn, "startup");
    EXPECT_EQ(refused.exit_code, 2) << refused.output;
    EXPECT_NE(refused.output.find("björn' cannot be used"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("--home"), std::string::npos) << refused.output;

    // HOME named "hö", no --home and no QUORVANE_HOME: the default folder below it is refused the same way.
    const std::filesystem::path user_home = parent.path() / "hö";
    std::filesystem::create_directories(user_home);
    const CliRun from_home =
        run_cli_line("env -u QUORVANE_HOME HOME='" + user_home.string() + "'", "startup");
    EXPECT_EQ(from_home.exit_code, 2) << from_home.output;
    EXPECT_TRUE(std::filesystem::is_empty(user_home)) << "nothing is created below a refused folder";

    EXPECT_EQ(entries_of(parent.path()), (std::vector<std::string>{"björn", "hö", "josé 目录"}))
        << "no folder such as bj?rn or h? appears";
}

TEST(Startup, AnUnreachableEndpointEndsStartUpToo) {
    testing::TempDir home;
    std::filesystem::create_directories(home.path() / "options");
    // Port 1 on the loopback address: nothing listens there, the connection is refused at once.
    std::ofstream(home.path() / "options" / "options.ini")
        << "[ENDPOINTS]\nconfig_base=http://127.0.0.1:1/\n";
    const CliRun run = run_cli(home.path(), "startup");
    EXPECT_EQ(run.exit_code, 3);
}

}  // namespace
}  // namespace quorvane
