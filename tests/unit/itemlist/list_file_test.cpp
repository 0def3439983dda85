// The list file's read-modify-write: rows taken off by content, and an update that keeps what another
// program wrote meanwhile.
#include "itemlist/list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "common/files.h"
#include "support/temp_dir.h"

namespace quorvane::itemlist {
namespace {

namespace fs = std::filesystem;

ItemRow row(const std::string& id, const std::string& name = "n") {
    return {name + id, "", "a" + id, id};
}

std::vector<std::string> ids(const std::vector<ItemRow>& rows) {
    std::vector<std::string> out;
    for (const ItemRow& r : rows) {
        out.push_back(r.offer_id);
    }
    return out;
}

TEST(RemoveRows, FirstEqualRowsGoAndTheRestKeepTheirOrder) {
    struct Case {
        std::vector<ItemRow> rows, taken;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{row("1"), row("2"), row("3")}, {row("2")}, {"1", "3"}},
        // A row appended again after the run began survives; the first of the two goes.
        {{row("1"), row("2"), row("3"), row("2")}, {row("2"), row("1")}, {"3", "2"}},
        // Only equal rows count: the same id under another name stays, a taken row not there is passed over.
        {{row("1", "x"), row("2")}, {row("1"), row("9")}, {"1", "2"}},
        {{row("1"), row("1")}, {row("1"), row("1"), row("1")}, {}},
        {{}, {row("1")}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(remove_rows(c.rows, c.taken)), c.left);
    }
}

TEST(UpdateListFile, WorksOnTheContentAsItIsNowAndKeepsTheMode) {
    testing::TempDir dir;
    const fs::path list = dir.path() / "list.txt";
    ASSERT_TRUE(common::write_native_file_atomically(list, format_list_file({row("1"), row("2")}), 0600));
    // Another program appends a row; the update sees it.
    ASSERT_TRUE(update_list_file(list, [](std::vector<ItemRow> rows) {
        rows.push_back(row("3"));
        return rows;
    }));
    ASSERT_TRUE(
        update_list_file(list, [](std::vector<ItemRow> rows) { return remove_rows(rows, {row("1")}); }));
    EXPECT_EQ(ids(parse_list_file(common::read_native_file(list).value_or(""))),
              (std::vector<std::string>{"2", "3"}));
    struct stat status {};
    ASSERT_EQ(::stat(list.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // A missing file starts empty and is made with the mode of a new list file.
    const fs::path fresh = dir.path() / "fresh.txt";
    ASSERT_TRUE(update_list_file(fresh, [](std::vector<ItemRow> rows) {
        EXPECT_TRUE(rows.empty());
        rows.push_back(row("7"));
        return rows;
    }));
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_FALSE(
        update_list_file(dir.path() / "no" / "list.txt", [](std::vector<ItemRow> rows) { return rows; }));
}

// Updates from several threads at once, each through its own lock: none is lost.
TEST(UpdateListFile, ConcurrentAppendsAreAllKept) {
    testing::TempDir dir;
    const fs::path list = dir.path() / "list.txt";
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 25; ++i) {
                EXPECT_TRUE(update_list_file(list, [&](std::vector<ItemRow> rows) {
                    rows.push_back(row(std::to_string(w * 100 + i)));
                    return rows;
                }));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(parse_list_file(common::read_native_file(list).value_or("")).size(), 100u);
}

}  // namespace
}  // namespace quorvane::itemlist
