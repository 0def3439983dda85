// The main window after start-up: navigation, the address box's placeholders, the settings page, the close
// box, the tray and the exit confirmation.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "common/encoding.h"
#include "desktop_fixture.h"
#include "gui/navigation_bar.h"
#include "gui/qt_text.h"
#include "ui/control_names.h"

namespace quorvane::gui_test {
namespace {

namespace m = ui::main_window;
using common::gbk_to_utf8;

// Clicks the centre of the item's rectangle on the navigation bar, so the bar gets a real mouse
// press and release rather than a direct call; items are numbered from 1, as the cases below use
// them, up to 7.
void click_item(gui::DesktopApp& app, int item) {
    QTest::mouseClick(app.navigation_bar(), Qt::LeftButton, {},
                      app.navigation_bar()->item_rect(item).center());
}

// Returns the first tray or context menu action whose text equals the caption exactly, or nullptr
// when no action matches, which the caller asserts against before triggering it.
QAction* menu_action(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

TEST_F(DesktopTest, NavigationItemsSwitchPagesBannersHintsAndPlaceholders) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    struct Case {
        int item;
        int page;
        const char* banner;
        const char* hint;
        const char* caption;
        const char* address;
    };
    // The order makes each case follow a different item, and items 5 and 6 keep the caption and
    // placeholder of the collection mode chosen before them: 5 after 3 still reads "列表地址：", 6
    // after 4 still reads "店铺地址：", and 1 after 2 keeps the single-item texts, so the address line
    // follows the last collection mode, not the shown page.
    const Case cases[] = {
        {3, 1, "banner_list", "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集",
         "列表地址：", "请输入列表地址"},
        {5, 2, "banner_settings", "可以对采集的一些信息进行设置", "列表地址：", "请输入列表地址"},
        {4, 1, "banner_shop", "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集",
         "店铺地址：", "请输入店铺地址"},
        {6, 3, "banner_help", "", "店铺地址：", "请输入店铺地址"},
        {2, 1, "banner_single", "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个",
         "宝贝地址：", "请输入宝贝地址"},
        {1, 0, "banner_start", "", "宝贝地址：", "请输入宝贝地址"},
    };
    for (const Case& c : cases) {
        click_item(*app, c.item);
        EXPECT_EQ(s.read_number(m::kPages, ui::NumberProperty::CurrentPage), c.page) << c.item;
        EXPECT_EQ(s.read_text(m::kBanner, ui::TextProperty::Picture), c.banner) << c.item;
        EXPECT_EQ(gbk_to_utf8(s.read_text(m::kHint)), c.hint) << c.item;
        EXPECT_EQ(gbk_to_utf8(s.read_text(m::kAddressCaption)), c.caption) << c.item;
        EXPECT_EQ(gbk_to_utf8(s.read_text(m::kAddressBox, ui::TextProperty::Placeholder)), c.address)
            << c.item;
        // Nothing is typed inside the loop, so the box's text is expected to be empty after every
        // click and only the placeholder changes.
        EXPECT_EQ(s.read_text(m::kAddressBox), "") << c.item;
    }
    // Choosing the current mode again leaves a typed address alone.
    click_item(*app, 2);
    // Item 2 is the current mode at this point, so the second click of it must not clear the
    // address typed here.
    s.write_text(m::kAddressBox, "http://x/");
    click_item(*app, 2);
    EXPECT_EQ(s.read_text(m::kAddressBox), "http://x/");
    // Items 2 to 4 show a highlight; the bar has seven items with a separator after the fifth.
    EXPECT_EQ(app->navigation_bar()->item_count(), 7);
    EXPECT_EQ(app->navigation_bar()->caption(7), QStringLiteral("退出系统"));
    // The separator after the fifth item is seen as a wider gap: the space between items 5 and 6
    // must exceed the space between items 4 and 5.
    EXPECT_GT(app->navigation_bar()->item_rect(6).left() - app->navigation_bar()->item_rect(5).right(),
              app->navigation_bar()->item_rect(5).left() - app->navigation_bar()->item_rect(4).right());
}

// The placeholder is only the box's grey hint: an untouched box still answers "添加到列表" as the shop
// address it stands for, a pressed empty box adds nothing, and a box left empty is untouched again.
TEST_F(DesktopTest, AnUntouchedAddressBoxCollectsItsPlaceholder) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    click_item(*app, 4);
    auto* box = qobject_cast<QLineEdit*>(s.find_control(m::kAddressBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(box->placeholderText(), QStringLiteral("请输入店铺地址"));
    const QString refused = QStringLiteral("店铺地址输入不正确，未识别到宝贝！");
    // Counts how often the refusal appears in the log, read back from GBK, so each press of the
    // add button can be checked by whether the count grew.
    const auto refusals = [&] { return gui::from_gbk(s.read_text(m::kLogBox)).count(refused); };

    // The box is untouched, so the add button takes the placeholder as the shop address; it is not
    // a shop address and is refused once.
    s.click(m::kAddButton);
    EXPECT_EQ(refusals(), 1);
    // Pressing the box makes it touched and empty, so the next add finds no address and logs no
    // refusal, leaving the count at 1.
    QTest::mouseClick(box, Qt::LeftButton);
    s.click(m::kAddButton);
    EXPECT_EQ(refusals(), 1);  // a pressed empty box is empty
    // A focus-out event sent straight to the box makes it left without moving the focus anywhere;
    // an empty box left this way is untouched again, so the next add is refused a second time.
    QFocusEvent left(QEvent::FocusOut);
    QApplication::sendEvent(box, &left);
    s.click(m::kAddButton);
    EXPECT_EQ(refusals(), 2);
    // The placeholder is never copied into the text, even after the box has been used as an
    // address.
    EXPECT_EQ(box->text(), QString());

    // A typed address stays when the box is pressed or left.
    s.write_text(m::kAddressBox, "http://shop/");
    QTest::mouseClick(box, Qt::LeftButton);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(s.read_text(m::kAddressBox), "http://shop/");
}

TEST_F(DesktopTest, SettingsAreSavedAndLoadedBack) {
    {
        // This first app lives in the inner block, so it is destroyed before the second start
        // reads the saved options back.
        auto app = start_app();
        gui::QtSurface& s = app->surface();
        s.write_flag(m::kDescriptionPicturesBox, ui::FlagProperty::Checked, true);
        s.write_flag(m::kTaobaoSpaceOnlyBox, ui::FlagProperty::Checked, true);
        s.write_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex, 1);
        s.write_flag(m::kReplaceLinksRadio, ui::FlagProperty::Checked, true);
        s.write_text(m::kLinkReplacementBox, "http://example.invalid/");
        s.write_flag(m::kListingAssistantRadio, ui::FlagProperty::Checked, true);
        // The group 价格调整, through its widgets.
        EXPECT_EQ(s.read_text(m::kPriceFactorBox), "1.00");
        EXPECT_EQ(s.read_text(m::kPriceAddendBox), "0.00");
        EXPECT_EQ(gbk_to_utf8(s.read_text(m::kPriceRoundingCombo)), "保留两位小数");
        qobject_cast<QCheckBox*>(s.find_control(m::kPriceRuleBox))->setChecked(true);
        qobject_cast<QLineEdit*>(s.find_control(m::kPriceFactorBox))->setText(QStringLiteral("1.35"));
        qobject_cast<QLineEdit*>(s.find_control(m::kPriceAddendBox))->setText(QStringLiteral("-2"));
        // Index 2 of the rounding combo is the entry read back below as "尾数改为 .9" and stored as
        // EndInNine.
        qobject_cast<QComboBox*>(s.find_control(m::kPriceRoundingCombo))->setCurrentIndex(2);
        // The price tab's own "保存配置" saves the whole page, as the settings page's kSaveOptionsButton
        // does.
        app->main_window()->findChild<QPushButton*>(QStringLiteral("priceSaveButton"))->click();
        // Only the one confirmation message is expected, so the price tab's button must save
        // without any further prompt.
        ASSERT_EQ(answerer_.messages().size(), 1u);
        EXPECT_EQ(answerer_.messages()[0].text, QStringLiteral("已经保存！"));
        EXPECT_EQ(answerer_.messages()[0].title, QStringLiteral("提示"));
        // Selected index 1 of the picture-failure combo corresponds to DeleteAddress in the live
        // options, before any restart.
        EXPECT_EQ(app->state().options.picture_failure_mode.load(),
                  settings::PictureFailureMode::DeleteAddress);
    }
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    EXPECT_TRUE(s.read_flag(m::kDescriptionPicturesBox, ui::FlagProperty::Checked));
    EXPECT_TRUE(s.read_flag(m::kTaobaoSpaceOnlyBox, ui::FlagProperty::Checked));
    EXPECT_FALSE(s.read_flag(m::kTaobaoSpaceOnlyBox, ui::FlagProperty::Disabled));
    EXPECT_EQ(s.read_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex), 1);
    EXPECT_TRUE(s.read_flag(m::kReplaceLinksRadio, ui::FlagProperty::Checked));
    EXPECT_FALSE(s.read_flag(m::kRemoveLinksRadio, ui::FlagProperty::Checked));
    EXPECT_EQ(s.read_text(m::kLinkReplacementBox), "http://example.invalid/");
    EXPECT_TRUE(s.read_flag(m::kListingAssistantRadio, ui::FlagProperty::Checked));
    EXPECT_FALSE(s.read_flag(m::kTaobaoAssistantRadio, ui::FlagProperty::Checked));
    // The stored package format, read as an integer, is expected to be 4 after the
    // listing-assistant radio was checked.
    EXPECT_EQ(static_cast<int>(app->state().options.package_format.load()), 4);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(s.find_control(m::kPriceRuleBox))->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit*>(s.find_control(m::kPriceFactorBox))->text(), QStringLiteral("1.35"));
    // The addend typed as "-2" comes back reformatted with two decimals.
    EXPECT_EQ(qobject_cast<QLineEdit*>(s.find_control(m::kPriceAddendBox))->text(), QStringLiteral("-2.00"));
    EXPECT_EQ(qobject_cast<QComboBox*>(s.find_control(m::kPriceRoundingCombo))->currentText(),
              QStringLiteral("尾数改为 .9"));
    // The rule keeps amounts scaled by 10000: a factor of 1.35 becomes 13500 and an addend of -2
    // becomes -20000.
    const settings::PriceRule rule{true, 13500, -20000, settings::PriceRounding::EndInNine};
    EXPECT_EQ(app->state().options.price_rule, rule);
}

TEST_F(DesktopTest, CloseBoxHidesTheWindowAndTheTrayBringsItBack) {
    auto app = start_app();
    QMainWindow* window = app->main_window();
    // With a tray the close is refused, yet the window is hidden and the program keeps running, as
    // exits_ stays 0.
    EXPECT_FALSE(window->close());  // refused
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(exits_, 0);
    EXPECT_EQ(app->tray_notices_shown(), 1);  // the tray icon says where the window went
    app->restore_from_tray();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->close());
    // The tray notice is counted once per run, so a second close adds none.
    EXPECT_EQ(app->tray_notices_shown(), 1);  // only the first time
    app->restore_from_tray();
    EXPECT_TRUE(window->isVisible());
    // Restoring a window that is already shown leaves it shown rather than toggling it.
    app->restore_from_tray();  // shown already: stays shown
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DesktopTest, WithoutATrayTheCloseBoxMinimises) {
    // Started without a tray, the close box has nowhere to hide the window, so it minimises it and
    // the window stays visible.
    auto app = start_app(false);
    EXPECT_EQ(app->tray_icon(), nullptr);
    QMainWindow* window = app->main_window();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(DesktopTest, ExitConfirmationCancelAndCloseBoxDoNothing) {
    auto app = start_app();
    // "取 消".
    answerer_.queue_window([](QWidget& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("退出程序？"));
        // The queued handler runs when the confirmation window appears; "按钮2" is pressed as the
        // cancel button, so no exit may follow.
        window.findChild<QPushButton*>(QStringLiteral("按钮2"))->click();
    });
    click_item(*app, 7);
    EXPECT_EQ(exits_, 0);
    EXPECT_FALSE(app->surface().window_open(ui::windows::kExitConfirm));
    // Its close box.
    answerer_.queue_window([](QWidget& window) { window.close(); });
    click_item(*app, 7);
    EXPECT_EQ(exits_, 0);
    EXPECT_TRUE(app->main_window()->isVisible());
}

TEST_F(DesktopTest, ExitConfirmationFromTheTrayWhileHiddenEndsTheProgram) {
    auto app = start_app();
    app->main_window()->close();
    ASSERT_FALSE(app->main_window()->isVisible());
    QAction* exit_item = menu_action(app->tray_menu(), QStringLiteral("退出程序"));
    ASSERT_NE(exit_item, nullptr);
    answerer_.queue_window([](QWidget& window) {
        // "按钮1" is the confirm button, and its caption is checked before it is pressed.
        QPushButton* confirm = window.findChild<QPushButton*>(QStringLiteral("按钮1"));
        EXPECT_EQ(confirm->text(), QStringLiteral("确 定"));
        confirm->click();
        window.close();  // the real confirmation never returns; the test's does
    });
    exit_item->trigger();
    // Confirming from the tray ends the program even though the main window is hidden, counted
    // once in exits_.
    EXPECT_EQ(exits_, 1);
}

}  // namespace
}  // namespace quorvane::gui_test
