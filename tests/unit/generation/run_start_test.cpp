// The checks of a run's start: the package's folders probed, and the question before an existing package
// file is replaced.
#include "generation/run_start.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
namespace fs = std::filesystem;

TEST(RunStart, PackageFoldersAreProbed) {
    testing::TempDir root;
    ASSERT_TRUE(common::write_file(root.str() + "/file", "x"));
    ASSERT_TRUE(common::make_directories(root.str() + "/out"));
    ASSERT_TRUE(common::write_file(root.str() + "/out/blocked", "x"));
    struct Case {
        std::string save_path;
        std::string refused;  // the folder named in the message; empty: the run may start
    };
    const Case cases[] = {
        {root.str() + "/out/pack.csv", ""},
        {root.str() + "/new/deeper/pack.csv", ""},  // created
        {root.str() + "/out/blocked.csv", root.str() + "/out/blocked"},
        {root.str() + "/file/pack.csv", root.str() + "/file/pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save_path);
        testing::RecordingReporter reporter;
        const StartResult result = check_package_folders(derive_location(c.save_path), reporter).result;
        if (c.refused.empty()) {
            EXPECT_EQ(result, StartResult::Started);
            EXPECT_TRUE(reporter.messages().empty());
            const PackageLocation location = derive_location(c.save_path);
            EXPECT_TRUE(fs::is_directory(package_folder(location)));
            // The probe leaves nothing behind.
            EXPECT_TRUE(fs::is_empty(package_folder(location)));
        } else {
            EXPECT_EQ(result, StartResult::FolderNotWritable);
            ASSERT_EQ(reporter.messages().size(), 1u);
            EXPECT_EQ(reporter.messages()[0].first, "提示"_gbk);
            EXPECT_EQ(reporter.messages()[0].second, "文件夹无法写入："_gbk + c.refused);
        }
    }
}

TEST(RunStart, AnExistingPackageIsReplacedOnlyWhenTheAnswerIsYes) {
    testing::TempDir root;
    ASSERT_TRUE(common::write_file(root.str() + "/pack.csv", "old"));
    ASSERT_TRUE(common::make_directories(root.str() + "/folder.csv"));
    struct Case {
        std::string save_path;
        bool answer;
        bool asked;
        StartResult result;
    };
    const Case cases[] = {
        {root.str() + "/none.csv", false, false, StartResult::Started},
        {root.str() + "/folder.csv", false, false, StartResult::Started},  // no package file: the write fails
        {root.str() + "/pack.csv", true, true, StartResult::Started},
        {root.str() + "/pack.csv", false, true, StartResult::OverwriteDeclined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save_path + (c.answer ? " yes" : " no"));
        int asked = 0;
        const StartResult result =
            confirm_overwrite(c.save_path, [&](std::string_view question, std::string_view title) {
                ++asked;
                EXPECT_EQ(question, "文件已存在，是否覆盖？"_gbk);
                EXPECT_EQ(title, "提示"_gbk);
                return c.answer;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
    EXPECT_EQ(common::read_file(root.str() + "/pack.csv"), "old");
}

// "否" leaves no trace: a package folder that the probe made goes again; one that was there stays.
TEST(RunStart, ADeclinedStartLeavesTheFoldersAsTheyWere) {
    testing::TempDir root;
    ASSERT_TRUE(common::write_file(root.str() + "/pack.csv", "old"));
    for (const bool folder_there : {false, true}) {
        SCOPED_TRACE(folder_there ? "package folder there" : "no package folder");
        if (folder_there) {
            ASSERT_TRUE(common::make_directories(root.str() + "/pack"));
        }
        testing::RecordingReporter reporter;
        const std::string save_path = root.str() + "/pack.csv";
        EXPECT_EQ(check_run_start(save_path, derive_location(save_path), reporter,
                                  [](std::string_view, std::string_view) { return false; }),
                  StartResult::OverwriteDeclined);
        EXPECT_EQ(fs::exists(root.path() / "pack"), folder_there);
        EXPECT_EQ(check_run_start(save_path, derive_location(save_path), reporter,
                                  [](std::string_view, std::string_view) { return true; }),
                  StartResult::Started);
        EXPECT_TRUE(fs::is_directory(root.path() / "pack"));
        fs::remove_all(root.path() / "pack");
    }
}

}  // namespace
}  // namespace quorvane::generation
