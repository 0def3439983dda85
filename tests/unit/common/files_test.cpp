#include "common/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/temp_dir.h"

namespace quorvane::common {
namespace {

namespace fs = std::filesystem;

std::string content_of(const fs::path& path) {
    const std::optional<std::string> bytes = read_file(path.string());
    EXPECT_TRUE(bytes) << path;
    return bytes.value_or("");
}

std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(PathAsGbk, ExactOrNothing) {
    struct Case {
        std::string native;  // the file system's bytes
        std::optional<std::string> gbk;
    };
    const Case cases[] = {
        {"/tmp/list.txt", "/tmp/list.txt"},
        {"/home/目录/josé", "/home/\xC4\xBF\xC2\xBC/jos\xA8\xA6"},
        {"/home/björn", std::nullopt},  // ö has no GBK form
        {"/home/a\xFF\xFE"
         "b",
         std::nullopt},                         // not UTF-8
        {"/home/\xEF\xBB\xBFx", std::nullopt},  // U+FEFF has no GBK form either
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_as_gbk(c.native), c.gbk) << c.native;
        if (c.gbk) {
            EXPECT_EQ(native_path(*c.gbk).native(), c.native);
        }
    }
    EXPECT_EQ(gbk_path_text("/home/björn"), "/home/bj?rn") << "for showing only";
}

TEST(ReadFile, TheWholeFileOrNothing) {
    testing::TempDir dir;
    const fs::path empty = dir.path() / "empty.txt";
    ASSERT_TRUE(write_file(empty.string(), ""));
    EXPECT_EQ(read_file(empty.string()), "") << "an empty file is read, not missing";
    const std::string bytes("a\0b\xFF", 4);
    ASSERT_TRUE(write_file((dir.path() / "bytes").string(), bytes));
    EXPECT_EQ(read_native_file(dir.path() / "bytes"), bytes);
    EXPECT_EQ(read_file((dir.path() / "missing.txt").string()), std::nullopt);
    EXPECT_EQ(read_native_file(dir.path()), std::nullopt) << "a folder is not a file";
}

TEST(AtomicWrite, ReplacesTheFileWithTheGivenMode) {
    testing::TempDir dir;
    const fs::path target = dir.path() / "list.txt";
    ASSERT_TRUE(write_file(target.string(), "old"));
    ::chmod(target.c_str(), 0644);

    ASSERT_TRUE(write_file_atomically(target.string(), "new text", 0600));
    EXPECT_EQ(content_of(target), "new text");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file is left behind";
}

TEST(AtomicWrite, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    testing::TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere.txt";
    ASSERT_TRUE(write_file(elsewhere.string(), "untouched"));
    const fs::path target = dir.path() / "cookies.txt";
    fs::create_symlink(elsewhere, target);

    ASSERT_TRUE(write_file_atomically(target.string(), "secret", 0600));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(content_of(target), "secret");
    EXPECT_EQ(content_of(elsewhere), "untouched");
}

TEST(AtomicWrite, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
    testing::TempDir dir;
    // A non-empty folder under the target's name cannot be replaced by a file: the rename fails.
    const fs::path target = dir.path() / "options.ini";
    fs::create_directories(target / "inside");

    EXPECT_FALSE(write_file_atomically(target.string(), "text"));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries_in(dir.path()), 1u);

    EXPECT_FALSE(write_file_atomically((dir.path() / "missing" / "file.txt").string(), "text"))
        << "no folder is created";
}

}  // namespace
}  // namespace quorvane::common
