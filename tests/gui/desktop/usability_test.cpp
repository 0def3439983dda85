// The main window as a user meets it without a mouse and on real screens: the navigation bar and the
// address box from the keyboard, the smallest window, placement inside a screen's free area, Qt's own
// dialogs in Chinese starting in the run directory, and the page-range window's layout.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "common/encoding.h"
#include "desktop_fixture.h"
#include "gui/navigation_bar.h"
#include "gui/page_layout.h"
#include "gui/page_range_window.h"
#include "gui/window_placement.h"
#include "ui/control_names.h"

namespace quorvane::gui_test {
namespace {

namespace m = ui::main_window;
using common::gbk_to_utf8;

// Presses Tab in the focused widget until `target` has the focus; false when it never comes.
bool tab_to(QWidget* target, int presses = 80) {
    for (int i = 0; i < presses && QApplication::focusWidget() != target; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) {
            return false;
        }
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

void click_item(gui::DesktopApp& app, int item) {
    QTest::mouseClick(app.navigation_bar(), Qt::LeftButton, {},
                      app.navigation_bar()->item_rect(item).center());
}

void activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(DesktopTest, NavigationBarIsReachedWithTabAndDrivenWithArrowsAndEnter) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    gui::NavigationBar* bar = app->navigation_bar();
    activate(*app->main_window());
    s.find_control(m::kIntroductionBox)->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = bar->grab().toImage();
    ASSERT_TRUE(tab_to(bar));
    EXPECT_EQ(bar->focused_item(), 1);  // Tab marks the current item
    EXPECT_NE(bar->grab().toImage(), unfocused) << "no visible focus mark";

    struct Step {
        Qt::Key key;
        int focused;  // the marked item after the key
        int page;     // the page shown after it (-1: not checked)
    };
    const Step steps[] = {
        {Qt::Key_Right, 2, -1}, {Qt::Key_Right, 3, -1}, {Qt::Key_Return, 3, 1},  // list collection
        {Qt::Key_Down, 4, -1},  {Qt::Key_Enter, 4, 1},  {Qt::Key_End, 7, -1},    // shop collection
        {Qt::Key_Left, 6, -1},  {Qt::Key_Space, 6, 3},                           // help
        {Qt::Key_Home, 1, -1},  {Qt::Key_Left, 7, -1},  {Qt::Key_Right, 1, -1},  // wraps both ways
        {Qt::Key_Up, 7, -1},    {Qt::Key_Up, 6, -1},    {Qt::Key_Up, 5, -1},
        {Qt::Key_Return, 5, 2},  // settings
    };
    for (const Step& step : steps) {
        QTest::keyClick(bar, step.key);
        EXPECT_EQ(bar->focused_item(), step.focused) << step.key;
        if (step.page >= 0) {
            EXPECT_EQ(s.read_number(m::kPages, ui::NumberProperty::CurrentPage), step.page) << step.key;
            EXPECT_EQ(bar->current_item(), step.focused);
        }
    }
    EXPECT_EQ(gbk_to_utf8(s.read_text(m::kAddressCaption)), "店铺地址：");
    // Item 7 from the keyboard asks whether to end the program, as its click does.
    QString asked;
    answerer_.queue_window([&](QWidget& window) {
        asked = window.objectName();
        s.click(ui::exit_confirm::kCancelButton);
    });
    QTest::keyClick(bar, Qt::Key_End);
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(asked.toStdString(), ui::windows::kExitConfirm);
    EXPECT_EQ(exits_, 0);
    // A mouse click does not take the focus from the address box.
    activate(*app->main_window());
    auto* address = s.find_control(m::kAddressBox);
    address->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->item_rect(2).center());
    EXPECT_EQ(QApplication::focusWidget(), address);
}

TEST_F(DesktopTest, EnterInTheAddressBoxAddsToTheListInEveryMode) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    activate(*app->main_window());
    std::vector<std::string> added;
    s.set_click_handler(m::kAddButton,
                        [&] { added.push_back(gbk_to_utf8(s.read_text(m::kAddressCaption))); });
    auto* box = qobject_cast<QLineEdit*>(s.find_control(m::kAddressBox));
    ASSERT_NE(box, nullptr);
    for (int item : {2, 3, 4}) {
        click_item(*app, item);
        box->setFocus(Qt::OtherFocusReason);
        box->setText(QStringLiteral("http://shop1.localhost/"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);  // the keypad's Enter as well
    }
    const std::vector<std::string> expected = {"宝贝地址：", "宝贝地址：", "列表地址：",
                                               "列表地址：", "店铺地址：", "店铺地址："};
    EXPECT_EQ(added, expected);
    // While "添加到列表" is disabled (a collection is going) Enter does nothing either.
    s.write_flag(m::kAddButton, ui::FlagProperty::Disabled, true);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(added.size(), expected.size());
}

// Every control of every page lies in full inside the window, or inside the scrolled pages, and gets at
// least its minimum size.
void expect_every_control_usable(gui::DesktopApp& app, const char* context) {
    QMainWindow* window = app.main_window();
    auto* scroll = window->findChild<QScrollArea*>(QString::fromLatin1(gui::kPageScrollArea));
    ASSERT_NE(scroll, nullptr);
    for (QWidget* control : window->centralWidget()->findChildren<QWidget*>()) {
        QWidget* central =
            scroll->widget()->isAncestorOf(control) ? scroll->widget() : window->centralWidget();
        const QRect inside = central->rect();
        const bool interactive =
            control != scroll &&
            (qobject_cast<QAbstractButton*>(control) != nullptr ||
             qobject_cast<QLineEdit*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr ||
             qobject_cast<QAbstractScrollArea*>(control) != nullptr);
        if (!interactive || !control->isVisibleTo(window) || !control->isVisible() ||
            control->parentWidget() == nullptr ||
            qobject_cast<QAbstractScrollArea*>(control->parentWidget())) {
            continue;
        }
        const QRect area(control->mapTo(central, QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(area))
            << context << ": " << control->objectName().toStdString() << " at " << area.x() << "," << area.y()
            << " " << area.width() << "x" << area.height() << " outside " << inside.width() << "x"
            << inside.height();
        const QSize needed = control->minimumSizeHint();
        if (qobject_cast<QAbstractButton*>(control) != nullptr ||
            qobject_cast<QLineEdit*>(control) != nullptr) {
            EXPECT_GE(area.width(), needed.width()) << context << ": " << control->objectName().toStdString();
            EXPECT_GE(area.height(), needed.height())
                << context << ": " << control->objectName().toStdString();
        }
    }
    gui::NavigationBar* bar = app.navigation_bar();
    EXPECT_LE(bar->item_rect(bar->item_count()).right(), bar->width()) << context << ": navigation cut off";
}

TEST_F(DesktopTest, TheSmallestWindowKeepsEveryControlUsable) {
    auto app = start_app();
    QMainWindow* window = app->main_window();
    window->resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_GT(window->width(), 500);
    EXPECT_GT(window->height(), 400);
    for (int item : {1, 2, 5, 6}) {
        click_item(*app, item);
        QApplication::processEvents();
        expect_every_control_usable(*app, ("item " + std::to_string(item)).c_str());
    }
}

TEST_F(DesktopTest, TheBannerKeepsItsProportionsInAWideWindow) {
    auto app = start_app();
    click_item(*app, 4);
    QWidget* banner = app->surface().find_control(m::kBanner);
    // The banner's title, painted in a narrow and in a wide window, covers the same pixels.
    auto title_pixels = [&](int window_width) {
        app->main_window()->resize(window_width, app->main_window()->height());
        QApplication::processEvents();
        return banner->grab(QRect(0, 0, 140, banner->height())).toImage();
    };
    const QImage narrow = title_pixels(app->main_window()->minimumWidth());
    const QImage wide = title_pixels(1900);
    EXPECT_EQ(narrow, wide);
}

TEST(WindowPlacement, FramesAreFittedIntoTheAvailableArea) {
    const QRect screen(0, 0, 1280, 900);
    const QRect below_taskbar(0, 0, 1280, 860);  // a 40-pixel taskbar at the bottom
    const QRect right_dock(0, 0, 1200, 900);     // a dock at the right edge
    const QRect top_panel(0, 28, 1280, 872);     // a panel at the top
    struct Case {
        const char* name;
        QRect placed;
        QRect expected;
    };
    const Case cases[] = {
        {"bottom right above a taskbar", gui::bottom_right_in(below_taskbar, QSize(270, 190), 10),
         QRect(1000, 660, 270, 190)},
        {"bottom right beside a dock", gui::bottom_right_in(right_dock, QSize(270, 190), 10),
         QRect(920, 700, 270, 190)},
        {"centred below a top panel", gui::centered_in(top_panel, QSize(820, 660)),
         QRect(230, 134, 820, 660)},
        {"a window larger than the area starts at its top-left",
         gui::centered_in(top_panel, QSize(1640, 1310)), QRect(0, 28, 1280, 872)},
        {"off the top-left moved in", gui::fit_inside(screen, QRect(-117, -114, 600, 400)),
         QRect(0, 0, 600, 400)},
        {"off the bottom-right moved in", gui::fit_inside(below_taskbar, QRect(1000, 800, 400, 300)),
         QRect(880, 560, 400, 300)},
        {"a second screen's area", gui::bottom_right_in(QRect(1280, 0, 1920, 1040), QSize(270, 190), 10),
         QRect(2920, 840, 270, 190)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.placed, c.expected) << c.name;
    }
}

TEST_F(DesktopTest, WindowsArePlacedInsideTheScreensFreeArea) {
    auto app = start_app();
    // The completion window as the program makes it: inside the screen's available area.
    QWidget* completion = app->surface().ensure_window(ui::windows::kCompletion);
    const QRect available = completion->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(completion->frameGeometry()));
    // With a strip reserved at the bottom (the offscreen screen cannot reserve one, so it is given): the
    // whole frame, title bar included, ends above the strip.
    const QRect free_area(available.x(), available.y(), available.width(), available.height() - 48);
    gui::place_in(*completion, free_area, false, 10);
    completion->show();
    QApplication::processEvents();
    EXPECT_TRUE(free_area.contains(completion->frameGeometry()));
    EXPECT_LE(completion->geometry().bottom(), free_area.bottom() - 10);
    app->surface().close_window(ui::windows::kCompletion);
    // The main window on a screen smaller than itself (a large scale factor): its top-left corner, and so
    // its title bar, inside the area; as small as allowed, never below its minimum size.
    QMainWindow* window = app->main_window();
    const QRect small(0, 24, 640, 480);
    gui::place_in(*window, small, true);
    EXPECT_GE(window->frameGeometry().left(), small.left());
    EXPECT_GE(window->frameGeometry().top(), small.top());
    EXPECT_EQ(window->size(), window->minimumSize());
    // On a screen that holds it, it is centred inside the area.
    const QRect large(0, 30, 1920, 1050);
    window->resize(820, 625);
    gui::place_in(*window, large, true);
    EXPECT_TRUE(large.contains(window->frameGeometry()));
    EXPECT_NEAR(window->frameGeometry().center().x(), large.center().x(), 8);
}

TEST_F(DesktopTest, StandardDialogsSpeakChineseAndStartInTheRunDirectory) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    // "更改": the save-path dialog at the current package file, its name filled in.
    const std::string save_path = s.read_text(m::kSavePathBox);
    s.click(m::kChangeSavePathButton);
    // The list import: the run directory.
    s.click(m::kImportButton);
    ASSERT_EQ(answerer_.file_dialogs().size(), 2u);
    const ShownFileDialog& change = answerer_.file_dialogs()[0];
    EXPECT_EQ(change.directory.toStdString(), home_.str());
    EXPECT_EQ(change.file_name.toStdString(), save_path.substr(home_.str().size() + 1));
    EXPECT_EQ(change.cancel_text, QStringLiteral("取消"));
    const ShownFileDialog& import = answerer_.file_dialogs()[1];
    EXPECT_EQ(import.directory.toStdString(), home_.str());
    EXPECT_EQ(import.file_name, QString());
    EXPECT_EQ(s.read_text(m::kSavePathBox), save_path);  // cancelled: unchanged
    // No English word anywhere in either dialog (captions, tooltips, column titles, menus).
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (const ShownFileDialog& dialog : answerer_.file_dialogs()) {
        EXPECT_GT(dialog.texts.size(), 10);
        for (const QString& text : dialog.texts) {
            EXPECT_FALSE(word.match(text).hasMatch())
                << dialog.title.toStdString() << ": " << text.toStdString();
        }
    }
    // A message box: its button in Chinese, and it belongs to the main window.
    s.message_box("x", {}, ui::MessageIcon::Information);
    ASSERT_EQ(answerer_.messages().size(), 1u);
    EXPECT_EQ(answerer_.messages()[0].ok_text, QStringLiteral("确定"));
    EXPECT_EQ(answerer_.messages()[0].parent_window, app->main_window()->objectName());
}

TEST_F(DesktopTest, PageRangeWindowShowsThePageCountAndKeepsItsBoxesInPlace) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    app->state().listing_plan.last_page = 40;
    s.open_window(ui::windows::kPageRange, false);
    QWidget* window = s.find_window(ui::windows::kPageRange);
    ASSERT_NE(window, nullptr);
    auto* count = window->findChild<QLabel*>(QString::fromLatin1(gui::kPageCountLabel));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), QStringLiteral("总页码数是 40 页。"));
    QApplication::processEvents();
    QWidget* first = s.find_control(ui::page_range::kFirstPageBox);
    QWidget* button = s.find_control(ui::page_range::kConfirmButton);
    const QPoint first_at = first->mapTo(window, QPoint(0, 0));
    const QPoint button_at = button->mapTo(window, QPoint(0, 0));
    s.write_text(ui::page_range::kFirstPageBox, "5");
    s.write_text(ui::page_range::kLastPageBox, "41");
    s.click(ui::page_range::kConfirmButton);  // rejected: the message line shows
    QApplication::processEvents();
    EXPECT_TRUE(s.read_flag(ui::page_range::kMessage, ui::FlagProperty::Visible));
    EXPECT_EQ(first->mapTo(window, QPoint(0, 0)), first_at);
    EXPECT_EQ(button->mapTo(window, QPoint(0, 0)), button_at);
    // Every line of the window is inside it.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isVisible()) {
            EXPECT_TRUE(window->rect().contains(QRect(control->mapTo(window, QPoint(0, 0)), control->size())))
                << control->objectName().toStdString();
        }
    }
    s.write_text(ui::page_range::kFirstPageBox, "1");
    s.write_text(ui::page_range::kLastPageBox, "36");
    s.click(ui::page_range::kConfirmButton);
    EXPECT_FALSE(s.window_open(ui::windows::kPageRange));
}

TEST_F(DesktopTest, TabLeavesTheNavigationBarAndEnterPressesTheFocusedButton) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    activate(*app->main_window());
    // The start page has no address box: the keyboard starts in the navigation bar, and Tab goes on into
    // the page.
    gui::NavigationBar* bar = app->navigation_bar();
    EXPECT_EQ(QApplication::focusWidget(), bar);
    QTest::keyClick(bar, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), bar);
    EXPECT_TRUE(app->main_window()->isAncestorOf(QApplication::focusWidget()));
    // A collection page chosen from the keyboard puts the focus in its address box.
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Return);
    QWidget* address = s.find_control(m::kAddressBox);
    EXPECT_EQ(QApplication::focusWidget(), address);
    // Tab reaches "生成数据包"; Enter and the keypad's Enter press it, as Space does.
    int starts = 0;
    s.set_click_handler(m::kStartButton, [&] { ++starts; });
    QWidget* start = s.find_control(m::kStartButton);
    ASSERT_TRUE(tab_to(start));
    QTest::keyClick(start, Qt::Key_Return);
    QTest::keyClick(start, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(start, Qt::Key_Space);
    EXPECT_EQ(starts, 3);
    // Shift+Tab goes back the way it came, out of the bar below the pages.
    QTest::keyClick(start, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), start);
    // The list and the log show when they have the focus; Delete in the list removes the selected rows.
    for (const ui::ControlId view : {m::kItemList, m::kLogBox}) {
        QWidget* widget = s.find_control(view);
        address->setFocus(Qt::TabFocusReason);
        const QImage without = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        EXPECT_NE(widget->grab().toImage(), without) << view.control;
    }
    const std::vector<itemlist::RowKey> keys = app->state().items.append(
        std::vector<itemlist::ItemRow>{{"a", "1.00", "http://detail.example/1.html", "1"},
                                       {"b", "2.00", "http://detail.example/2.html", "2"}});
    s.list_selection().select(keys[0]);
    QTest::keyClick(s.find_control(m::kItemList), Qt::Key_Delete);
    ASSERT_EQ(app->state().items.row_count(), 1);
    EXPECT_EQ(app->state().items.rows()[0].name, "b");
    EXPECT_EQ(s.read_text(m::kCountLabel), "1");
}

TEST_F(DesktopTest, EscapeClosesThePackageCheckWindow) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    s.open_window(ui::windows::kPackageCheck, false);
    QWidget* window = s.find_window(ui::windows::kPackageCheck);
    ASSERT_NE(window, nullptr);
    activate(*window);
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window,
                    Qt::Key_Escape);
    EXPECT_TRUE(wait_until([&] { return !s.window_open(ui::windows::kPackageCheck); }));
}

TEST_F(DesktopTest, TheWindowFitsA1280x800ScreenAt200Percent) {
    auto app = start_app();
    app->navigate(2);
    // 1280x800 at 200%: 640x400 logical pixels, a 40-pixel taskbar (20 logical) at the bottom.
    const QRect available(0, 0, 640, 380);
    QMainWindow* window = app->main_window();
    app->fit_main_window(available);
    QApplication::processEvents();
    EXPECT_LE(window->width(), 640);
    EXPECT_TRUE(available.contains(QRect(window->pos(), window->size() + QSize(0, 0))))
        << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();
    // The pages scroll; the row with "生成数据包" stays in view, inside the window.
    auto* scroll = window->findChild<QScrollArea*>(QString::fromLatin1(gui::kPageScrollArea));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    for (const ui::ControlId button : {m::kStartButton, m::kPauseButton, m::kStopButton, m::kDeleteButton}) {
        QWidget* widget = app->surface().find_control(button);
        ASSERT_TRUE(widget->isVisible()) << button.control;
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window->rect().contains(area))
            << button.control << " at " << area.y() << " of " << window->height();
        EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << button.control;
    }
    // The settings page has no run buttons.
    app->navigate(5);
    EXPECT_FALSE(app->surface().find_control(m::kStartButton)->isVisible());
}

TEST_F(DesktopTest, ASecondStartOnTheSameRunDirectoryShowsTheFirstAndEnds) {
    auto first = start_app();
    first->main_window()->close();  // to the tray
    ASSERT_FALSE(first->main_window()->isVisible());
    auto second = make_app();
    EXPECT_FALSE(second->start());
    EXPECT_FALSE(second->main_window()->isVisible());
    EXPECT_TRUE(wait_until([&] { return first->main_window()->isVisible(); }));
    // Another run directory runs beside.
    testing::TempDir other;
    std::filesystem::create_directories(other.path() / "options");
    std::filesystem::copy_file(home_.path() / "options" / "options.ini",
                               other.path() / "options" / "options.ini");
    gui::DesktopOptions options;
    options.home = other.str();
    options.restrict_processor = false;
    options.tray = true;
    options.end_process = [] {};
    gui::DesktopApp beside(std::move(options));
    EXPECT_TRUE(beside.start());
    // The tray menu shows the window too.
    first->main_window()->close();
    ASSERT_FALSE(first->tray_menu()->actions().isEmpty());
    QAction* show = first->tray_menu()->actions().first();
    EXPECT_EQ(show->text(), QStringLiteral("显示主窗口"));
    show->trigger();
    EXPECT_TRUE(first->main_window()->isVisible());
}

}  // namespace
}  // namespace quorvane::gui_test
