/*
 * Checks how startup finds and creates the run directory, where the default save path goes inside
 * it, and how folder names are judged by whether GBK can hold them exactly. A refused name is
 * never created on disk. open reads options.ini from the run directory and creates the transport
 * only when the directory is Ready; before that, or after a refusal, transport() stays null.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "support/temp_dir.h"

namespace quorvane::app {
namespace {

TEST(Startup, RunDirectoryIsCreatedAndTheDefaultSavePathLivesInIt) {
    testing::TempDir dir;
    // The folders do not exist yet and the given path ends in a slash; the result comes back
    // created and without the trailing slash.
    const RunDirectory directory = resolve_run_directory((dir.path() / "home/sub/").string());
    ASSERT_EQ(directory.status, RunDirectoryStatus::Ready);
    // Points into `directory`, which stays alive until the end of the test.
    const std::string* home = &directory.path;
    EXPECT_TRUE(std::filesystem::is_directory(common::native_path(*home)));
    EXPECT_NE(home->back(), '/');

    Startup startup((dir.path() / "home/sub/").string());
    ASSERT_EQ(startup.open_run_directory().status, RunDirectoryStatus::Ready);
    EXPECT_EQ(startup.run_directory_path(), *home);
    AppState state;
    // default_save_path also fills state.save_folder (the directory plus "/") and state.base_name,
    // so folder + base name + ".csv" rebuilds the returned path; the name starts with "aliT".
    const std::string path = startup.default_save_path(state);
    EXPECT_EQ(path.rfind(*home + "/aliT", 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 4), ".csv");
    EXPECT_EQ(state.save_folder, *home + "/");
    EXPECT_EQ(state.save_folder + state.base_name + ".csv", path);
}

TEST(Startup, RunDirectoryNamesKeepTheirBytesOrAreRefused) {
    testing::TempDir dir;
    struct Case {
        std::string folder;  // UTF-8, as the file system names it
        RunDirectoryStatus status;
    };
    const Case cases[] = {
        {"josé 目录", RunDirectoryStatus::Ready},     // GBK holds é and 目录
        {"björn", RunDirectoryStatus::NotGbk},        // ö has no GBK form
        {"bad\xFFname", RunDirectoryStatus::NotGbk},  // not UTF-8 at all
    };
    for (const Case& c : cases) {
        // The folder is passed as raw file system bytes; native() on POSIX does not reencode it.
        const RunDirectory directory = resolve_run_directory((dir.path() / c.folder).native());
        EXPECT_EQ(directory.status, c.status) << c.folder;
        // `native` holds the given bytes whatever the status, including for a refused name.
        EXPECT_EQ(directory.native, dir.path() / c.folder);
        EXPECT_EQ(std::filesystem::is_directory(dir.path() / c.folder), c.status == RunDirectoryStatus::Ready)
            << "a refused folder is not created";
        if (c.status == RunDirectoryStatus::Ready) {
            // For a Ready folder the GBK path converts back to exactly the original bytes.
            EXPECT_EQ(common::native_path(directory.path), dir.path() / c.folder);
        }
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    // Only the Ready folder may exist at this point: a refused name must not be created under a
    // lossy form with "?".
    EXPECT_EQ(entries, 1u) << "no stray folder such as bj?rn";
}

// The first steps bring up what the program keeps: the settings of the run directory's options.ini and a
// transport whose cookie file lies in the run directory. A refused folder stops there.
TEST(Startup, OpenReadsTheRunDirectorysSettingsAndOpensTheTransport) {
    testing::TempDir dir;
    const std::filesystem::path home = dir.path() / "home";
    std::filesystem::create_directories(home / "options");
    // The settings file lives at options/options.ini under the run directory; only the two keys
    // read back below are set.
    ASSERT_TRUE(common::write_native_file_atomically(home / "options/options.ini",
                                                     "[ENDPOINTS]\nconfig_base=http://127.0.0.1:9/cfg\n"
                                                     "[NETWORK]\nbrowser_pause_ms=3\n"));
    Startup startup(home.string());
    // No transport exists before open.
    EXPECT_EQ(startup.transport(), nullptr);
    ASSERT_EQ(startup.open().status, RunDirectoryStatus::Ready);
    EXPECT_EQ(startup.settings().endpoints.config_base, "http://127.0.0.1:9/cfg");
    EXPECT_EQ(startup.settings().network.browser_pause_ms, 3);
    ASSERT_NE(startup.transport(), nullptr);

    Startup refused((dir.path() / "björn").native());
    // A refused folder makes open stop before any settings or transport, so transport() stays
    // null.
    EXPECT_EQ(refused.open().status, RunDirectoryStatus::NotGbk);
    EXPECT_EQ(refused.transport(), nullptr);
}

}  // namespace
}  // namespace quorvane::app
