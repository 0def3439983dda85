// The item list's pop-up menu on the real widgets: the copy items reach the clipboard, the address opens
// in the browser, and the spreadsheet item without a spreadsheet program says so.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <thread>

#include "common/encoding.h"
#include "desktop_fixture.h"
#include "ui/control_names.h"

namespace quorvane::gui_test {
namespace {

namespace m = ui::main_window;

// Returns the first action whose text equals the caption exactly, or nullptr when no action
// matches, so the tests find menu items by their visible captions.
QAction* menu_action(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

// The rows' keys.
std::vector<itemlist::RowKey> add_rows(gui::DesktopApp& app) {
    // Appends two rows and returns their keys in the order given, so keys[0] is the first row and
    // keys[1] the second. Names are stored as GBK, and the fourth field is what offer_id_at
    // reports.
    const std::vector<itemlist::RowKey> keys = app.state().items.append(std::vector<itemlist::ItemRow>{
        {common::utf8_to_gbk("第一件"), "1.50", "http://detail.example/1.html", "1"},
        {common::utf8_to_gbk("第二件"), "2.00", "http://detail.example/2.html", "2"}});
    return keys;
}

// The counter shows the list's row count after every change, on the window's thread or another.
TEST_F(DesktopTest, TheCounterFollowsTheList) {
    auto app = start_app();
    gui::QtSurface& s = app->surface();
    // The label is read again on each call, so every check sees the count after the step just
    // taken.
    const auto counter = [&] { return s.read_text(m::kCountLabel); };
    EXPECT_EQ(counter(), "0");
    const std::vector<itemlist::RowKey> keys = add_rows(*app);
    EXPECT_EQ(counter(), "2");
    s.list_selection().select(keys[0]);
    // Deleting the selected first row leaves only the second.
    s.click(m::kDeleteButton);
    EXPECT_EQ(counter(), "1");
    // The append runs on another thread and is joined before the check. Only this check polls with
    // wait_until, because a change made off the window's thread is not expected to reach the label
    // at once.
    std::thread([&] { app->state().items.append(itemlist::ItemRow{"x", "1", "http://x/", "3"}); }).join();
    EXPECT_TRUE(wait_until([&] { return counter() == "2"; }));
    s.click(m::kClearButton);
    EXPECT_EQ(counter(), "0");
}

TEST_F(DesktopTest, ListMenuHasItsItemsInOrder) {
    auto app = start_app();
    QStringList captions;
    for (QAction* action : app->list_menu()->actions()) {
        // Separators are written as "-", so the comparison checks where they sit among the
        // captions as well.
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("用IE打开宝贝链接"),
                                     QStringLiteral("用EXCEL打开宝贝列表"), QStringLiteral("-"),
                                     QStringLiteral("复制宝贝地址"), QStringLiteral("复制宝贝名称"),
                                     QStringLiteral("删除选中宝贝"), QStringLiteral("-")}));
    EXPECT_EQ(app->list_menu()->objectName(), QStringLiteral("列表菜单"));
    // A right click on the list shows it.
    add_rows(*app);
    app->main_window()->show();
    app->surface().write_number(m::kPages, ui::NumberProperty::CurrentPage, 1);
    auto* list = qobject_cast<QTreeView*>(app->surface().find_control(m::kItemList));
    // The signal is emitted directly at a point inside the list, as a right click there would emit
    // it, after the window is shown and page 1 is made current.
    Q_EMIT list->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(wait_until([&] { return app->list_menu()->isVisible(); }));
    // The menu is hidden again so it does not stay open after the test.
    app->list_menu()->hide();
}

TEST_F(DesktopTest, CopyItemsPutTheCurrentRowOnTheClipboard) {
    auto app = start_app();
    const std::vector<itemlist::RowKey> keys = add_rows(*app);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Nothing selected: the empty text.
    clipboard->setText(QStringLiteral("before"));
    menu_action(app->list_menu(), QStringLiteral("复制宝贝地址"))->trigger();
    EXPECT_EQ(clipboard->text(), QString());
    // The first selected row is the current one.
    app->surface().list_selection().select(keys[1]);
    menu_action(app->list_menu(), QStringLiteral("复制宝贝地址"))->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("http://detail.example/2.html"));
    menu_action(app->list_menu(), QStringLiteral("复制宝贝名称"))->trigger();
    // The stored name is GBK, but the clipboard holds it as readable text, so the action converts
    // it.
    EXPECT_EQ(clipboard->text(), QStringLiteral("第二件"));
    menu_action(app->list_menu(), QStringLiteral("用IE打开宝贝链接"))->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl(QStringLiteral("http://detail.example/2.html")));
    // Deleting through the menu removes the selected second row, leaving offer "1", and the
    // counter follows.
    menu_action(app->list_menu(), QStringLiteral("删除选中宝贝"))->trigger();
    ASSERT_EQ(app->state().items.row_count(), 1);
    EXPECT_EQ(app->state().items.offer_id_at(0), "1");
    EXPECT_EQ(app->surface().read_text(m::kCountLabel), "1");
}

TEST_F(DesktopTest, SpreadsheetItemWithoutASpreadsheetProgramSaysSo) {
    auto app = start_app();
    add_rows(*app);
    ::setenv("QUORVANE_SOFFICE", "", 1);
    menu_action(app->list_menu(), QStringLiteral("用EXCEL打开宝贝列表"))->trigger();
    ::unsetenv("QUORVANE_SOFFICE");
    ASSERT_EQ(answerer_.messages().size(), 1u);
    EXPECT_EQ(answerer_.messages()[0].text, QStringLiteral("没有安装电子表格程序，无法打开宝贝列表！"));
    // The failure only shows the message; nothing is handed to the shell opener instead.
    EXPECT_TRUE(opened_.empty());
}

TEST_F(DesktopTest, AnAddressThatNoProgramOpensIsToldInAMessageBox) {
    auto app = start_app();
    const std::vector<itemlist::RowKey> keys = add_rows(*app);
    // The recorded opener still records the address but reports that no program took it.
    opener_works_ = false;  // no browser, no launcher
    app->surface().list_selection().select(keys[0]);
    menu_action(app->list_menu(), QStringLiteral("用IE打开宝贝链接"))->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    ASSERT_EQ(answerer_.messages().size(), 1u);
    EXPECT_EQ(answerer_.messages()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(answerer_.messages()[0].text,
              QStringLiteral("没有找到可以打开它的程序：") + opened_[0].toString());
    // The box is parented to the main window, matched by object name.
    EXPECT_EQ(answerer_.messages()[0].parent_window, app->main_window()->objectName());
}

}  // namespace
}  // namespace quorvane::gui_test
