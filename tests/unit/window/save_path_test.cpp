/*
 * Checks choose_save_path. It takes the path returned by the save dialog, splits it into a folder
 * and a base name, and stores the result both in the save path box and in AppState. Answers are
 * queued on the headless surface before the call; with none queued, the dialog counts as
 * cancelled.
 */
#include <gtest/gtest.h>

#include "common/gbk_literal.h"
#include "support/headless_surface.h"
#include "window/generation_handlers.h"

namespace quorvane::window {
namespace {

using app::AppState;

using namespace common::literals;
using ui::main_window::kSavePathBox;
using ui::main_window::kSavePathDialog;

TEST(ChooseSavePath, Table) {
    struct Case {
        std::string chosen;
        std::string box;  // the save path box (kSavePathBox) afterwards
        std::string save_folder, base_name;
        bool message;
    };
    // Traces: "/data/out/pack" has no extension, so ".csv" is added and the base name is "pack".
    // "/data/out/pack.v2.csv" keeps its full name in the box, while the base name stops at the
    // first dot, giving "pack". A dot only in the folder ("out.d") or a name that starts with a
    // dot is refused with a message: the box and base name are emptied, but the folder is still
    // stored.
    const Case cases[] = {
        {"/data/out/pack", "/data/out/pack.csv", "/data/out/", "pack", false},
        {"/data/out/pack.v2.csv", "/data/out/pack.v2.csv", "/data/out/", "pack", false},
        {"/data/out.d/pack", "", "/data/out.d/", "", true},
        {"/data/out/.hidden", "", "/data/out/", "", true},
    };
    for (const Case& c : cases) {
        ui::HeadlessSurface surface;
        AppState state;
        // An old path is written first, so the table shows whether the box is replaced, emptied or
        // kept.
        surface.write_text(kSavePathBox, "/old/path.csv");
        surface.queue_file_dialog_answer(kSavePathDialog, std::filesystem::path(c.chosen));
        choose_save_path(surface, state);
        EXPECT_EQ(surface.read_text(kSavePathBox), c.box) << c.chosen;
        // save_path always ends equal to what the box shows, the empty text included.
        EXPECT_EQ(state.save_path, c.box) << c.chosen;
        EXPECT_EQ(state.save_folder, c.save_folder) << c.chosen;
        EXPECT_EQ(state.base_name, c.base_name) << c.chosen;
        ASSERT_EQ(surface.messages().size(), c.message ? 1u : 0u) << c.chosen;
        if (c.message) {
            EXPECT_EQ(surface.messages()[0].text, "请检查文件名是否正确！"_gbk);
            EXPECT_EQ(surface.messages()[0].title, "提示"_gbk);
        }
    }
}

TEST(ChooseSavePath, CancelChangesNothing) {
    ui::HeadlessSurface surface;
    AppState state;
    // The state starts as a consistent earlier choice, so a cancel can be seen leaving all three
    // fields and the box alone.
    state.save_folder = "/old/";
    state.base_name = "path";
    state.save_path = "/old/path.csv";
    surface.write_text(kSavePathBox, "/old/path.csv");
    choose_save_path(surface, state);  // no answer queued: cancelled
    EXPECT_EQ(surface.read_text(kSavePathBox), "/old/path.csv");
    EXPECT_EQ(state.save_path, "/old/path.csv");
    EXPECT_EQ(state.save_folder, "/old/");
    EXPECT_TRUE(surface.messages().empty());
}

}  // namespace
}  // namespace quorvane::window
