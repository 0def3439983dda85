// The browser in the desktop program: a shop added through the web engine (rows in 超级列表框1, the counter
// 透明标签4), the lock line, a login in the window of 按钮3 and the rows it brings, the login kept over a
// restart with the same run directory, and the page-range window's messages and its refusal to close.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <functional>

#include "browser_fixture.h"
#include "catalogue.h"
#include "common/encoding.h"
#include "gui/desktop_app.h"
#include "gui/qt_surface.h"
#include "markup.h"
#include "modal_answerer.h"
#include "support/catalogue_rows.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "transport/transport.h"
#include "ui/control_names.h"
#include "ui/operation_log.h"
#include "window/list_commands.h"
#include "window/sidebar.h"

namespace quorvane::gui_test {
namespace {

namespace mw = ui::main_window;
namespace pr = ui::page_range;

// The sim is seeded and sized so that shop 1 has 20 offers and shop 5 has 37 list pages, which the
// counts below rely on.
const std::vector<std::string> kFlags = {"--seed", "17", "--shops", "6", "--offers-per-shop", "20"};
// Searched for as a substring of the whole log box, so it carries no leading spaces or line
// ending.
const char* const kLockLine = "线程：1  阿里锁定，请换账号登陆或换IP或稍后再试！";

std::vector<itemlist::ItemRow> expected_rows(const sim::Catalogue& catalogue,
                                             const std::vector<std::size_t>& offers, std::size_t from,
                                             std::size_t count) {
    return testing::catalogue_rows(catalogue, offers, from, count);
}

class DesktopBrowserTest : public ::testing::Test {
  protected:
    // The options file is written into the home directory before the first start, so every restart
    // reads the same sim endpoints and the 20 ms browser pause.
    void start(const testing::SimProcess& sim) {
        std::filesystem::create_directories(home_.path() / "options");
        std::ofstream(home_.path() / "options" / "options.ini")
            << sim.endpoints_section() << "\n[NETWORK]\nbrowser_pause_ms=20\n";
        restart();
    }
    void restart() {
        // The old app goes first, so the new one opens the same home directory. The restart test
        // relies on the login and the list that are kept there.
        app_.reset();
        gui::DesktopOptions options;
        options.home = home_.str();
        options.restrict_processor = false;
        options.tray = true;
        options.end_process = [] {};
        app_ = std::make_unique<gui::DesktopApp>(std::move(options));
        ASSERT_TRUE(app_->start());
        // Each test collects on the sidebar page with index 4.
        app_->navigate(4);  // 店铺采集
    }
    void add_shop(const std::string& address) {
        app_->surface().write_text(mw::kAddressBox, address);
        app_->surface().click(mw::kAddButton);
    }
    std::size_t log_lines_with(const std::string& text) {
        const std::string log = common::gbk_to_utf8(app_->surface().read_text(mw::kLogBox));
        std::size_t count = 0;
        // The search restarts one byte after each hit, so overlapping matches count too: "aa" in
        // "aaa" counts 2.
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    testing::TempDir home_;
    ModalAnswerer answerer_;
    std::unique_ptr<gui::DesktopApp> app_;
};

// Logs in on the sim's login page shown in the login window, then closes the window.
void log_in_and_close(QWidget& window) {
    // The login window hosts a web view. The form is only filled once the sign-in page has loaded,
    // or the script would find no inputs.
    auto* view = window.findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(wait_until(
        [&] {
            return view->url().path() == QStringLiteral("/member/signin.htm") && !view->page()->isLoading();
        },
        15000));
    view->page()->runJavaScript(
        QStringLiteral("document.querySelector('input[name=loginId]').value = 'buyer';"
                       "document.querySelector('input[name=password]').value = 'secret';"
                       "document.getElementById('login-form').submit();"));
    // Reaching the sim's signin_done page is what shows the login went through.
    EXPECT_TRUE(
        wait_until([&] { return view->url().path() == QStringLiteral("/member/signin_done.htm"); }, 15000));
    window.close();
}

// With --lock-after 2, only the first page and list page 1 come through before the sim locks,
// giving 8 rows. After a login the lock never comes, and all 20 rows arrive.
TEST_F(DesktopBrowserTest, TheLockLineThenALoginInTheLoginWindowAndTheRowsComeThroughAlsoAfterARestart) {
    std::vector<std::string> flags = kFlags;
    flags.insert(flags.end(), {"--lock-after", "2"});
    testing::SimProcess sim(flags);
    ASSERT_TRUE(sim.running());
    std::string error;
    const sim::Catalogue catalogue(*sim::parse_sim_options(flags, error), sim.port());
    const std::vector<std::size_t>& offers = catalogue.shops()[0].offers;
    const std::string shop1 = "http://" + sim.host("shop1") + "/";
    start(sim);

    add_shop(shop1);
    EXPECT_GE(log_lines_with(kLockLine), 2u);
    EXPECT_EQ(app_->state().items.rows(), expected_rows(catalogue, offers, 0, 8));
    EXPECT_EQ(app_->surface().read_text(mw::kCountLabel), "8");

    std::string reset = "http://" + sim.main_host() + "/__reset";
    ASSERT_TRUE(app_->surface().find_control(mw::kLoginButton) != nullptr);
    // The queued handler runs when the login window opens. It logs in and closes the window before
    // the click returns, so the window is already gone on the next line.
    answerer_.queue_window([](QWidget& window) { log_in_and_close(window); });
    app_->surface().click(mw::kLoginButton);
    EXPECT_FALSE(app_->surface().window_open(ui::windows::kLogin));

    // The sim forgets the pages read so far; with the login its lock never comes.
    app_->state().items.clear();
    app_->surface().write_text(mw::kLogBox, "");
    // A separate Transport is used for the reset, so the request goes out apart from the app's own
    // transport.
    transport::Transport().fetch_page(reset);
    add_shop(shop1);
    EXPECT_EQ(log_lines_with(kLockLine), 0u);
    EXPECT_EQ(app_->state().items.rows(), expected_rows(catalogue, offers, 0, offers.size()));
    EXPECT_EQ(app_->surface().read_text(mw::kCountLabel), "20");

    // Started again with the same run directory, the program still carries the login (and the list,
    // which is cleared first).
    restart();
    EXPECT_EQ(app_->state().items.rows(), expected_rows(catalogue, offers, 0, offers.size()));
    app_->state().items.clear();
    transport::Transport().fetch_page(reset);
    add_shop(shop1);
    EXPECT_EQ(log_lines_with(kLockLine), 0u);
    EXPECT_EQ(app_->surface().read_text(mw::kCountLabel), "20");
}

// A fresh headless Collection per shop is the reference. The app's list is cleared before each
// add, so its rows compare from empty.
TEST_F(DesktopBrowserTest, EveryListPageKindFillsTheListAsTheHeadlessBrowserDoes) {
    testing::SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    start(sim);
    // Shops 1 to 4: classic page (legacy form), shop street and new mall (standards form), classic with
    // the fall-back markers.
    for (int number = 1; number <= 4; ++number) {
        const std::string address = "http://" + sim.host("shop" + std::to_string(number)) + "/";
        SCOPED_TRACE(address);
        testing::Collection headless(sim, testing::Engine::headless);
        headless.collect(listing::ListingMode::Shop, address);
        app_->state().items.clear();
        add_shop(address);
        const auto rows = app_->state().items.rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows, headless.items.rows());
        EXPECT_EQ(app_->surface().read_text(mw::kCountLabel), std::to_string(headless.items.row_count()));
    }
}

TEST_F(DesktopBrowserTest, ThePageRangeWindowNamesWhatIsWrongAndOnlyAValidRangeClosesIt) {
    testing::SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    start(sim);
    std::vector<std::pair<std::string, std::string>> shown;
    answerer_.queue_window([&](QWidget& window) {
        // On the 37-page shop, out-of-range or unreadable input gives the first message, while
        // 1-37 and 10-5 give the second. The window must stay open through all seven.
        gui::QtSurface& s = app_->surface();
        const std::vector<std::pair<std::string, std::string>> rejected = {
            {"5", "41"}, {"37", "37"}, {"0", "3"}, {"", "3"}, {"x", "y"}, {"1", "37"}, {"10", "5"}};
        for (const auto& [first, last] : rejected) {
            s.write_text(pr::kFirstPageBox, first);
            s.write_text(pr::kLastPageBox, last);
            s.click(pr::kConfirmButton);
            EXPECT_TRUE(s.read_flag(pr::kMessage, ui::FlagProperty::Visible));
            shown.emplace_back(first + "-" + last, common::gbk_to_utf8(s.read_text(pr::kMessage)));
        }
        EXPECT_TRUE(window.isVisible());
        // The valid range 2 to 4 is what lets the window close and collection go on.
        s.write_text(pr::kFirstPageBox, "2");
        s.write_text(pr::kLastPageBox, "4");
        s.click(pr::kConfirmButton);
    });
    add_shop("http://" + sim.host("shop5") + "/");  // 37 pages
    const std::string wrong = "起始页或结束页输入有误！请修改！";
    const std::string wide = "超始页大于结束页或间隔大于35页！请修改！";
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"5-41", wrong},
                                                                       {"37-37", wrong},
                                                                       {"0-3", wrong},
                                                                       {"-3", wrong},
                                                                       {"x-y", wrong},
                                                                       {"1-37", wide},
                                                                       {"10-5", wide}}));
    EXPECT_FALSE(app_->surface().window_open(ui::windows::kPageRange));
    EXPECT_EQ(app_->surface().read_text(mw::kCountLabel), "6");  // pages 2 to 4, two offers each
}

// "取消", Escape and the close box end the collection before any page is read, with one log line.
TEST_F(DesktopBrowserTest, ThePageRangeWindowIsCancelledByItsButtonEscapeOrTheCloseBox) {
    testing::SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    start(sim);
    gui::QtSurface& s = app_->surface();
    // The three ways to cancel, each paired with the name shown by SCOPED_TRACE.
    const std::vector<std::pair<const char*, std::function<void(QWidget&)>>> ways = {
        {"取消", [&](QWidget&) { s.click(pr::kCancelButton); }},
        {"Escape", [&](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"close box", [&](QWidget& window) { window.close(); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        // The log is cleared each round, so the checks below see only this round's cancel line.
        s.write_text(mw::kLogBox, "");
        bool asked = false;
        // A structured binding cannot be captured in a C++17 lambda, so `cancel` is copied in
        // through an init-capture.
        answerer_.queue_window([&, cancel = cancel](QWidget& window) {
            asked = true;
            cancel(window);
        });
        add_shop("http://" + sim.host("shop5") + "/");  // 37 pages
        EXPECT_TRUE(asked);
        EXPECT_FALSE(s.window_open(ui::windows::kPageRange));
        EXPECT_EQ(app_->state().items.row_count(), 0);
        const std::string log = common::gbk_to_utf8(s.read_text(mw::kLogBox));
        const std::string line = "已取消：未读取宝贝列表";
        ASSERT_NE(log.find(line), std::string::npos) << log;
        // The first and last hit coincide, so the cancel line appears exactly once.
        EXPECT_EQ(log.find(line), log.rfind(line));
        // Only the two line-ending characters may follow the cancel line, so nothing is logged
        // after it.
        EXPECT_EQ(log.find(line) + line.size() + 2, log.size()) << "the last line";
        // After cancelling, the add button must be enabled again, or the next round could not
        // start.
        EXPECT_FALSE(s.read_flag(mw::kAddButton, ui::FlagProperty::Disabled));
    }
}

}  // namespace
}  // namespace quorvane::gui_test
