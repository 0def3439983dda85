/*
 * Tests the file helpers: exact GBK forms of paths, whole-file reads, atomic replacement, the
 * folder check and FileLock. Atomic writes go through a temporary file named
 * target.tmp.pid.counter beside the real file, then a rename. The same write also removes
 * temporary files that were left behind. The cases fix which leftovers go, how modes and symbolic
 * links are kept, and that a failed write leaves neither a changed target nor a temporary file.
 * FileLock must lock whichever file currently has the name, even after a rename replaced it.
 */
#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "support/temp_dir.h"

namespace quorvane::common {
namespace {

namespace fs = std::filesystem;

// On an unreadable file this fails the test but returns "", so the assertions that follow still
// run.
std::string content_of(const fs::path& path) {
    const std::optional<std::string> bytes = read_file(path.string());
    EXPECT_TRUE(bytes) << path;
    return bytes.value_or("");
}

// Counts every entry of the folder except "." and "..", hidden files included, and does not
// descend.
std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// path_as_gbk gives a result only when every character has a GBK form; native_path turns that
// result back into the same bytes.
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
    // gbk_path_text always gives text, putting "?" where a character has no form, so it cannot be
    // turned back into the path.
    EXPECT_EQ(gbk_path_text("/home/björn"), "/home/bj?rn") << "for showing only";
}

TEST(ReadFile, TheWholeFileOrNothing) {
    testing::TempDir dir;
    const fs::path empty = dir.path() / "empty.txt";
    ASSERT_TRUE(write_file(empty.string(), ""));
    // An empty file reads as "", which is not the same as nullopt for a missing file.
    EXPECT_EQ(read_file(empty.string()), "") << "an empty file is read, not missing";
    // Holds a NUL and a 0xFF byte, so the read must not stop at NUL or depend on the encoding.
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

    // An explicit mode overrides the existing 0644.
    ASSERT_TRUE(write_file_atomically(target.string(), "new text", 0600));
    EXPECT_EQ(content_of(target), "new text");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file is left behind";
}

// Masks with 07777, so setuid, setgid and sticky bits are compared too, not only the permission
// bits.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(AtomicWrite, AFileThatExistsKeepsItsModeAndANewOneGets0644) {
    testing::TempDir dir;
    const fs::path kept = dir.path() / "list.txt";
    ASSERT_TRUE(write_file(kept.string(), "old"));
    ::chmod(kept.c_str(), 0600);
    // With no mode given, the file keeps the 0600 it already had; the brand new file below gets
    // 0644.
    ASSERT_TRUE(write_file_atomically(kept.string(), "new"));
    EXPECT_EQ(content_of(kept), "new");
    EXPECT_EQ(mode_of(kept), 0600u);

    const fs::path fresh = dir.path() / "fresh.txt";
    ASSERT_TRUE(write_native_file_atomically(fresh, "x"));
    EXPECT_EQ(mode_of(fresh), 0644u);
}

TEST(AtomicWrite, ALinkIsWrittenThroughAndStays) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "real");
    const fs::path real = dir.path() / "real" / "list.txt";
    ASSERT_TRUE(write_file(real.string(), "old rows"));
    ::chmod(real.c_str(), 0640);
    // A relative link to a relative link, as a user sets them up.
    fs::create_symlink("real/list.txt", dir.path() / "first");
    fs::create_symlink("first", dir.path() / "list.txt");

    // The write follows both relative links: the links stay links, the real file gets the text and
    // keeps 0640, and the temporary file went into real/, since that folder still holds one entry.
    ASSERT_TRUE(write_native_file_atomically(dir.path() / "list.txt", "new rows"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "list.txt"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "first"));
    EXPECT_EQ(content_of(real), "new rows");
    EXPECT_EQ(mode_of(real), 0640u);
    EXPECT_EQ(entries_in(dir.path() / "real"), 1u) << "the temporary file was made beside the real file";

    // A link that leads nowhere gets its file where it points; a loop fails and writes nothing.
    fs::create_symlink("real/new.txt", dir.path() / "dangling");
    // A dangling link is followed, so the new file appears where the link points.
    ASSERT_TRUE(write_native_file_atomically(dir.path() / "dangling", "made"));
    EXPECT_EQ(content_of(dir.path() / "real" / "new.txt"), "made");
    fs::create_symlink("loop_b", dir.path() / "loop_a");
    fs::create_symlink("loop_a", dir.path() / "loop_b");
    // A two-link loop cannot be resolved, so the write fails.
    EXPECT_FALSE(write_native_file_atomically(dir.path() / "loop_a", "x"));
}

TEST(AtomicWrite, ForcedModeAppliesThroughALinkToo) {
    testing::TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere.txt";
    ASSERT_TRUE(write_file(elsewhere.string(), "old"));
    ::chmod(elsewhere.c_str(), 0644);
    const fs::path target = dir.path() / "cookies.txt";
    fs::create_symlink(elsewhere, target);

    // The forced 0600 lands on the file the link reaches, not on the link.
    ASSERT_TRUE(write_file_atomically(target.string(), "secret", 0600));
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(content_of(elsewhere), "secret");
    EXPECT_EQ(mode_of(elsewhere), 0600u);
}

// A process id that belonged to a process that has ended.
pid_t ended_process() {
    // The child exits at once and is reaped, so on return its id no longer belongs to a running
    // process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

void make_file(const fs::path& path, std::time_t age_seconds) {
    ASSERT_TRUE(write_file(path.string(), "partial"));
    // Sets both access and modification time age_seconds into the past; the cleanup cases depend
    // on the age.
    const timespec times[2] = {{std::time(nullptr) - age_seconds, 0}, {std::time(nullptr) - age_seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(AtomicWrite, RemovesTemporaryFilesOfEndedProcessesWhateverTheirAge) {
    testing::TempDir dir;
    const std::string dead = std::to_string(ended_process());
    // The parent of the test process is still running while the test runs.
    const std::string alive = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    struct Case {
        std::string name;
        std::time_t age;
        bool removed;
    };
    // Files of an ended process go at any age, even zero. A running process's files stay. Files
    // with our own id go if they were written before this process started, and a fresh one (age 0)
    // counts as our own write and stays. Names that do not match the exact pattern stay as well.
    const Case cases[] = {
        {"pack.csv.tmp." + dead + ".0", 120, true},
        {"list.txt.tmp." + dead + ".17", 3600, true},
        {"list.txt.tmp." + dead + ".1", 0, true},  // a kill a moment ago
        {"list.txt.tmp." + alive + ".0", 3600, false},
        {"list.txt.tmp." + own + ".900", 3600, true},  // an earlier process that had our id
        {"list.txt.tmp." + own + ".901", 30, true},    // written before this process began
        {"list.txt.tmp." + own + ".902", 0, false},    // one of our own writes in flight
        {"list.txt.tmp." + dead, 3600, false},         // not the pattern
        {"list.txt.tmp.x" + dead + ".0", 3600, false},
        {".tmp." + dead + ".0", 3600, false},
        {"list.txt.tmp." + dead + ".0.bak", 3600, false},
    };
    for (const Case& c : cases) {
        make_file(dir.path() / c.name, c.age);
    }
    // A link and a folder of that pattern stay too.
    fs::create_symlink(dir.path() / "target", dir.path() / ("a.tmp." + dead + ".3"));
    fs::create_directory(dir.path() / ("b.tmp." + dead + ".4"));

    // The cleanup is a side effect of this write to a file in the same folder.
    ASSERT_TRUE(write_file_atomically((dir.path() / "list.txt").string(), "rows"));
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(dir.path() / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / ("a.tmp." + dead + ".3")));
    EXPECT_TRUE(fs::is_directory(dir.path() / ("b.tmp." + dead + ".4")));
    EXPECT_EQ(content_of(dir.path() / "list.txt"), "rows");
}

TEST(AtomicWrite, ANameLeftByAnEndedProcessWithOurIdIsPassedOver) {
    testing::TempDir dir;
    const fs::path target = dir.path() / "list.txt";
    // Fresh names from an earlier process with our id (too young to be removed) hold the first counters.
    for (int n = 0; n < 8; ++n) {
        make_file(dir.path() / ("list.txt.tmp." + std::to_string(::getpid()) + "." + std::to_string(n)), 0);
    }
    ASSERT_TRUE(write_file_atomically(target.string(), "rows"));
    EXPECT_EQ(content_of(target), "rows");
}

TEST(AtomicWrite, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
    testing::TempDir dir;
    // A non-empty folder under the target's name cannot be replaced by a file: the rename fails.
    const fs::path target = dir.path() / "options.ini";
    // A folder with something inside under the target's name makes the final rename fail.
    fs::create_directories(target / "inside");

    EXPECT_FALSE(write_file_atomically(target.string(), "text"));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // Only the folder is left: the temporary file was removed after the failed rename.
    EXPECT_EQ(entries_in(dir.path()), 1u);

    // A missing parent folder makes the write fail instead of being created.
    EXPECT_FALSE(write_file_atomically((dir.path() / "missing" / "file.txt").string(), "text"))
        << "no folder is created";
}

TEST(FolderAcceptsFiles, CreatesTheFolderAndLeavesNothing) {
    testing::TempDir dir;
    ASSERT_TRUE(write_file(dir.str() + "/file", "x"));
    // Nested folders are created, and the probe that checks for writing leaves no file behind.
    EXPECT_TRUE(folder_accepts_files(dir.str() + "/a/b"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b"));
    EXPECT_EQ(entries_in(dir.path() / "a" / "b"), 0u);
    // A path that is a file, or lies below a file, is refused.
    EXPECT_FALSE(folder_accepts_files(dir.str() + "/file"));
    EXPECT_FALSE(folder_accepts_files(dir.str() + "/file/below"));
}

// A holder that waited while the file was replaced by a rename must not take the lock of the old file
// while another holds the new one: it locks the file that has the name.
TEST(FileLock, ExcludesAlsoAcrossAReplacement) {
    testing::TempDir dir;
    const fs::path list = dir.path() / "list.txt";
    ASSERT_TRUE(write_native_file_atomically(list, "a"));
    auto first = std::make_unique<FileLock>(list);
    ASSERT_TRUE(first->locked());
    std::atomic<bool> second_released{false};
    std::atomic<bool> waiter_held_alone{false};
    // Blocks on the old file while `first` holds it, and should hold its lock only after `second`
    // has released the new file.
    std::thread waiter([&] {
        const FileLock lock(list);
        waiter_held_alone = lock.locked() && second_released.load();
    });
    // Gives the waiter time to start waiting on the old file before that file is replaced.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the waiter waits on the old file
    ASSERT_TRUE(write_native_file_atomically(list, "b"));
    // The rename left a new file under the name, which nobody has locked yet.
    auto second = std::make_unique<FileLock>(list);  // the new file is free
    ASSERT_TRUE(second->locked());
    // Releasing the old file's lock is where a waiter that kept the old file would get in by
    // mistake.
    first.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a wrong waiter would get in now
    // Set before the release, so a waiter that gets the lock only after `second` is gone sees
    // true.
    second_released = true;
    second.reset();
    waiter.join();
    EXPECT_TRUE(waiter_held_alone);
}

TEST(FileLock, CreatesAMissingFileAndFailsWithoutItsFolder) {
    testing::TempDir dir;
    {
        const FileLock lock(dir.path() / "new.txt");
        // The missing file is created so that it can be locked, and it stays after the lock is
        // released.
        EXPECT_TRUE(lock.locked());
    }
    EXPECT_TRUE(fs::exists(dir.path() / "new.txt"));
    // FileLock does not create a missing folder, so it reports unlocked.
    EXPECT_FALSE(FileLock(dir.path() / "missing" / "x.txt").locked());
}

}  // namespace
}  // namespace quorvane::common
