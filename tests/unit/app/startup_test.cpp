#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "support/temp_dir.h"
#include "ui/headless_surface.h"

namespace quorvane::app {
namespace {

TEST(Startup, RunDirectoryIsCreatedAndTheDefaultSavePathLivesInIt) {
    testing::TempDir dir;
    const auto home = resolve_run_directory((dir.path() / "home/sub/").string());
    ASSERT_TRUE(home);
    EXPECT_TRUE(std::filesystem::is_directory(common::native_path(*home)));
    EXPECT_NE(home->back(), '/');

    ui::HeadlessSurface surface;
    AppState state;
    apply_default_save_path(surface, *home, state);
    const std::string path = surface.read_text(ui::main_window::kSavePathBox);
    EXPECT_EQ(path.rfind(*home + "/aliT", 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 4), ".csv");
    EXPECT_EQ(state.save_folder, *home + "/");
    EXPECT_EQ(state.save_folder + state.base_name + ".csv", path);
}

}  // namespace
}  // namespace quorvane::app
