/*
 * These tests drive choose_save_path on a headless surface, which stands in for the file dialog,
 * the path box and the message list. A queued dialog answer is the chosen path. When no answer is
 * queued, the choice counts as cancelled. The folder and base arguments are output parameters,
 * updated only on an accepted choice. A rejected choice shows one message. Depending on the case,
 * it either empties the box and base or leaves them as they were.
 */
#include "generation/save_path_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/gbk_literal.h"
#include "ui/headless_surface.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
using ui::main_window::kSavePathBox;
using ui::main_window::kSavePathDialog;

TEST(ChooseSavePath, TheChosenPathSetsTheBoxAndThePackageLocation) {
    struct Case {
        std::string chosen;
        std::string box;
        std::string folder;
        std::string base;
    };
    // The base is cut at the first "." of the file name, so "pack.v2.csv" gives "pack". ".csv" is
    // appended only when the name has no ".". Another extension such as ".txt" is kept. The folder
    // keeps its trailing "/".
    const Case cases[] = {
        {"/data/out/pack.v2.csv", "/data/out/pack.v2.csv", "/data/out/", "pack"},
        {"/data/out/pack", "/data/out/pack.csv", "/data/out/", "pack"},  // ".csv" appended
        {"/data/out/pack.txt", "/data/out/pack.txt", "/data/out/", "pack"},
    };
    for (const Case& c : cases) {
        ui::HeadlessSurface surface;
        surface.queue_file_dialog_answer(kSavePathDialog, c.chosen);
        // Both outputs start with values that differ from every expected value, so each check
        // proves they were overwritten.
        std::string folder = "old/";
        std::string base = "old";
        choose_save_path(surface, folder, base);
        EXPECT_EQ(surface.read_text(kSavePathBox), c.box) << c.chosen;
        EXPECT_EQ(folder, c.folder) << c.chosen;
        EXPECT_EQ(base, c.base) << c.chosen;
        EXPECT_TRUE(surface.messages().empty()) << c.chosen;
    }
}

TEST(ChooseSavePath, AnEmptyBaseNameIsReportedAndEmptiesTheBox) {
    // A "." only in a folder name: nothing is appended, and the file name has no base name.
    for (const std::string chosen : {"/data/out.d/pack", "/data/out/.csv"}) {
        ui::HeadlessSurface surface;
        surface.write_text(kSavePathBox, "/data/old.csv");
        surface.queue_file_dialog_answer(kSavePathDialog, chosen);
        std::string folder;
        std::string base = "old";
        choose_save_path(surface, folder, base);
        // An empty base clears both the box and base, even though the box held a valid path
        // before.
        EXPECT_EQ(surface.read_text(kSavePathBox), "") << chosen;
        EXPECT_EQ(base, "") << chosen;
        ASSERT_EQ(surface.messages().size(), 1u) << chosen;
        EXPECT_EQ(surface.messages()[0].text, "请检查文件名是否正确！"_gbk);
        EXPECT_EQ(surface.messages()[0].title, "提示"_gbk);
    }
}

TEST(ChooseSavePath, ANameThatGbkCannotHoldIsRefused) {
    ui::HeadlessSurface surface;
    surface.write_text(kSavePathBox, "/data/old.csv");
    // The chosen name contains a character that GBK cannot encode. The refusal shows one message
    // and keeps the old box text and base.
    surface.queue_file_dialog_answer(kSavePathDialog, std::filesystem::path("/data/\xf0\x9f\x98\x80.csv"));
    std::string folder = "/data/";
    std::string base = "old";
    choose_save_path(surface, folder, base);
    EXPECT_EQ(surface.read_text(kSavePathBox), "/data/old.csv");
    EXPECT_EQ(base, "old");
    EXPECT_EQ(surface.messages().size(), 1u);
}

TEST(ChooseSavePath, CancelChangesNothing) {
    ui::HeadlessSurface surface;
    surface.write_text(kSavePathBox, "/data/old.csv");
    std::string folder = "/data/";
    std::string base = "old";
    // With no answer queued, the dialog counts as cancelled. No output changes and no message
    // appears.
    choose_save_path(surface, folder, base);  // no answer queued: cancelled
    EXPECT_EQ(surface.read_text(kSavePathBox), "/data/old.csv");
    EXPECT_EQ(folder, "/data/");
    EXPECT_EQ(base, "old");
    EXPECT_TRUE(surface.messages().empty());
}

}  // namespace
}  // namespace quorvane::generation
