// The cookie file on a disk that fails: a failed write stays pending and is tried again, the listener
// hears of it, and the file is replaced atomically with owner-only permissions whatever lies in its way.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/files.h"
#include "support/temp_dir.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

namespace fs = std::filesystem;

bool file_holds(const std::string& path, std::string_view what) {
    const std::optional<std::string> text = common::read_file(path);
    return text && text->find(what) != std::string::npos;
}

// Waits up to `limit` for the file to hold `what`.
bool eventually_holds(const std::string& path, std::string_view what, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (file_holds(path, what)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return file_holds(path, what);
}

Cookie login_cookie() {
    Cookie cookie;
    cookie.domain = "shop.example";
    cookie.name = "login";
    cookie.value = "yes";
    return cookie;
}

class CookieFile : public ::testing::Test {
  protected:
    quorvane::testing::TempDir folder;
};

// The folder of the cookie file is missing at first: every write fails until it exists.
TEST_F(CookieFile, AFailedWriteStaysPendingUntilItSucceeds) {
    const fs::path later = folder.path() / "later";
    const std::string cookie_file = (later / "cookies.txt").string();
    {
        Transport transport({cookie_file});
        std::atomic<int> failures{0};
        transport.cookies().set_write_failure_listener([&] { ++failures; });
        ASSERT_TRUE(transport.cookies().add_cookie(login_cookie()));
        EXPECT_FALSE(transport.cookies().flush());
        EXPECT_GE(failures.load(), 1);

        fs::create_directory(later);
        // Tried again on its own, without a further change.
        EXPECT_TRUE(eventually_holds(cookie_file, "\tlogin\tyes", std::chrono::seconds(3)));
    }
    {
        // And at the end of the store, when space comes back just before it.
        fs::remove_all(later);
        Transport transport({cookie_file});
        ASSERT_TRUE(transport.cookies().add_cookie(login_cookie()));
        EXPECT_FALSE(transport.cookies().flush());
        fs::create_directory(later);
    }
    EXPECT_TRUE(file_holds(cookie_file, "\tlogin\tyes"));
}

TEST_F(CookieFile, NeitherAStaleTemporaryFileNorALinkGetsTheCookies) {
    const std::string cookie_file = (folder.path() / "cookies.txt").string();
    const fs::path elsewhere = folder.path() / "elsewhere.txt";
    ASSERT_TRUE(common::write_file(elsewhere.string(), "untouched"));
    fs::create_symlink(elsewhere, cookie_file + ".tmp");
    ASSERT_TRUE(common::write_file(cookie_file, "# Netscape HTTP Cookie File\n"));
    fs::permissions(cookie_file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
    {
        Transport transport({cookie_file});
        ASSERT_TRUE(transport.cookies().add_cookie(login_cookie()));
        EXPECT_TRUE(transport.cookies().flush());
    }
    EXPECT_TRUE(file_holds(cookie_file, "\tlogin\tyes"));
    EXPECT_EQ(fs::status(cookie_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(file_holds(elsewhere.string(), "untouched"));
    EXPECT_FALSE(file_holds(elsewhere.string(), "login"));
}

// A real full disk: a tiny memory file system, filled up and then given room again.
TEST_F(CookieFile, AFullDiskKeepsTheOldFileAndTheWriteComesLater) {
    const fs::path mount_point = folder.path() / "tiny";
    fs::create_directory(mount_point);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    struct Unmount {
        fs::path point;
        ~Unmount() { ::umount2(point.c_str(), MNT_DETACH); }
    } unmount{mount_point};
    const std::string cookie_file = (mount_point / "cookies.txt").string();
    {
        Transport transport({cookie_file});
        ASSERT_TRUE(transport.cookies().add_cookie(login_cookie()));
        ASSERT_TRUE(transport.cookies().flush());
    }
    const std::string filler = (mount_point / "filler").string();
    {
        std::string block(4096, 'f');
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
        }
        std::fclose(file);
    }
    Transport transport({cookie_file});
    std::atomic<int> failures{0};
    transport.cookies().set_write_failure_listener([&] { ++failures; });
    Cookie second = login_cookie();
    second.name = "cart";
    second.value = std::string(2000, 'c');
    ASSERT_TRUE(transport.cookies().add_cookie(second));
    EXPECT_FALSE(transport.cookies().flush());
    EXPECT_GE(failures.load(), 1);
    EXPECT_TRUE(file_holds(cookie_file, "\tlogin\tyes"));  // the old file is whole
    fs::remove(filler);
    EXPECT_TRUE(eventually_holds(cookie_file, "\tcart\t", std::chrono::seconds(3)));
}

}  // namespace
}  // namespace quorvane::transport
