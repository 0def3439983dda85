// Start-up of the desktop program: behind the splash to the idle main window, and the credential failure
// that ends the program before the main window ever appears.
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "common/encoding.h"
#include "desktop_fixture.h"
#include "gui/qt_text.h"
#include "support/sim_process.h"
#include "ui/control_names.h"

namespace quorvane::gui_test {
namespace {

namespace m = ui::main_window;
using common::gbk_to_utf8;

TEST_F(DesktopTest, StartUpReachesTheIdleMainWindow) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    EXPECT_TRUE(app->main_window()->isVisible());
    EXPECT_EQ(app->main_window()->windowTitle(), QStringLiteral("QuorvaneTessaly V2.16"));
    EXPECT_FALSE(s.window_open(ui::windows::kSplash));
    EXPECT_FALSE(app->state().credentials.empty());
    // The start page with its banner and no hint; the page container without its tab headers.
    EXPECT_EQ(s.read_number(m::kPages, ui::NumberProperty::CurrentPage), 0);
    EXPECT_TRUE(
        app->main_window()->findChild<QTabWidget*>(QStringLiteral("高级选择夹1"))->tabBar()->isHidden());
    EXPECT_EQ(s.read_text(m::kBanner, ui::TextProperty::Picture), "banner_start");
    EXPECT_EQ(s.read_text(m::kHint), "");
    // The default save path in the run directory, and its package location.
    const std::string save_path = s.read_text(m::kSavePathBox);
    const std::string prefix = home_.str() + "/aliT";
    EXPECT_EQ(save_path.substr(0, prefix.size()), prefix);
    EXPECT_EQ(save_path.substr(save_path.size() - 4), ".csv");
    EXPECT_EQ(app->state().save_folder, home_.str() + "/");
    EXPECT_EQ(app->state().base_name,
              save_path.substr(home_.str().size() + 1, save_path.size() - prefix.size()));
    // The box shows the save path of the program's state, and the user's edits of it change that path.
    EXPECT_EQ(app->state().save_path, save_path);
    auto* box = qobject_cast<QLineEdit*>(s.find_control(m::kSavePathBox));
    ASSERT_NE(box, nullptr);
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_EQ(app->state().save_path, save_path + "x");
    // The settings of a run directory without a settings file.
    EXPECT_EQ(gbk_to_utf8(s.read_text(m::kPictureFailureCombo)), "重新下载 仍失败删除");
    EXPECT_TRUE(s.read_flag(m::kRemoveLinksRadio, ui::FlagProperty::Checked));
    EXPECT_TRUE(s.read_flag(m::kTaobaoAssistantRadio, ui::FlagProperty::Checked));
    EXPECT_TRUE(s.read_flag(m::kTaobaoSpaceOnlyBox, ui::FlagProperty::Disabled));
    // No collection mode yet: the address box is empty behind its form placeholder.
    EXPECT_EQ(app->state().listing_mode, listing::ListingMode::None);
    EXPECT_EQ(s.read_text(m::kAddressBox), "");
    EXPECT_EQ(gbk_to_utf8(s.read_text(m::kAddressBox, ui::TextProperty::Placeholder)), "请输入宝贝地址");
    // The tray icon carries the window's title.
    ASSERT_NE(app->tray_icon(), nullptr);
    EXPECT_EQ(app->tray_icon()->toolTip(), QStringLiteral("QuorvaneTessaly V2.16"));
    EXPECT_TRUE(answerer_.messages().empty());
}

TEST_F(DesktopTest, WithoutCredentialsTheProgramEndsBeforeTheMainWindowShows) {
    {
        testing::SimProcess gone;  // an endpoint that no longer answers
        ASSERT_TRUE(gone.running());
        std::filesystem::create_directories(home_.path() / "options");
        std::ofstream(home_.path() / "options" / "options.ini") << gone.endpoints_section();
    }
    auto app = make_app();
    EXPECT_FALSE(app->start());
    EXPECT_FALSE(app->main_window()->isVisible());
    ASSERT_EQ(answerer_.messages().size(), 1u);
    EXPECT_EQ(answerer_.messages()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(answerer_.messages()[0].text, QStringLiteral("预定信息 加载失败，请重新启动--"));
    // The box belongs to the splash, stays above it like the splash does, and has the keyboard, so its
    // OK button is seen and reached.
    EXPECT_EQ(answerer_.messages()[0].parent_window, QStringLiteral("StartupSplash"));
    EXPECT_TRUE(answerer_.messages()[0].stays_on_top);
    EXPECT_TRUE(answerer_.messages()[0].active);
    EXPECT_EQ(answerer_.messages()[0].ok_text, QStringLiteral("确定"));
    EXPECT_EQ(gbk_to_utf8(app->surface().read_text(ui::splash::kStatus)), "预定信息 加载失败，请重新启动--");
    EXPECT_EQ(app->surface().read_number(ui::splash::kProgress, ui::NumberProperty::Progress), 65);
}

TEST_F(DesktopTest, AConfigurationDocumentWithoutPairsEndsStartUpToo) {
    testing::SimProcess empty({"--credentials", "0"});
    ASSERT_TRUE(empty.running());
    std::filesystem::create_directories(home_.path() / "options");
    std::ofstream(home_.path() / "options" / "options.ini") << empty.endpoints_section();
    auto app = make_app();
    EXPECT_FALSE(app->start());
    EXPECT_FALSE(app->main_window()->isVisible());
    EXPECT_EQ(answerer_.messages().size(), 1u);
}

}  // namespace
}  // namespace quorvane::gui_test
