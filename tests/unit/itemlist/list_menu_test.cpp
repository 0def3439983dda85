/*
 * Tests the list's context menu commands with a HeadlessSurface that records clipboard text,
 * opened addresses, shown menus and messages. The commands copy the first selected row's name or
 * address, open its address, show the menu, and run open_in_excel, which writes temp.xls into a
 * run folder and asks the surface to open it. The last test runs only when find_office_program
 * finds a program, and reads the spreadsheet back by converting it to CSV.
 */
#include "window/list_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "itemlist/list_selection.h"
#include "itemlist/spreadsheet_export.h"
#include "support/headless_surface.h"
#include "support/temp_dir.h"

namespace quorvane::itemlist {
namespace {

using window::copy_address;
using window::copy_name;
using window::open_address;
using window::open_in_excel;
using window::show_list_menu;

using namespace common::literals;

// The two rows' keys.
std::vector<RowKey> add_two_rows(ItemList& items) {
    // The second row has an empty price and the id "002", whose leading zeros the spreadsheet
    // check expects to survive.
    return items.append(std::vector<ItemRow>{{"甲"_gbk, "1.5", "http://detail.example/1.html", "1"},
                                             {"乙"_gbk, "", "http://detail.example/2.html", "002"}});
}

// With nothing selected, every command uses the empty text, and open_address still opens it once.
// keys[1] is then selected before keys[0], yet the first row is used because the selection follows
// list order.
TEST(ListMenu, CopyAndOpenUseTheFirstSelectedRowOrTheEmptyText) {
    ui::HeadlessSurface surface;
    ItemList items;
    KeySelection selection(items);
    const std::vector<RowKey> keys = add_two_rows(items);
    copy_address(surface, items, selection);
    EXPECT_EQ(surface.clipboard_text(), "");
    copy_name(surface, items, selection);
    EXPECT_EQ(surface.clipboard_text(), "");
    open_address(surface, items, selection);
    ASSERT_EQ(surface.opened_addresses().size(), 1u);
    EXPECT_EQ(surface.opened_addresses()[0], "");

    selection.select(keys[1]);
    selection.select(keys[0]);
    copy_address(surface, items, selection);
    EXPECT_EQ(surface.clipboard_text(), "http://detail.example/1.html");
    copy_name(surface, items, selection);
    EXPECT_EQ(surface.clipboard_text(), "甲"_gbk);
    open_address(surface, items, selection);
    EXPECT_EQ(surface.opened_addresses().back(), "http://detail.example/1.html");
}

TEST(ListMenu, RightClickShowsTheListMenu) {
    ui::HeadlessSurface surface;
    show_list_menu(surface);
    ASSERT_EQ(surface.shown_menus().size(), 1u);
    // The menu is recorded under the control name of kListMenu.
    EXPECT_EQ(surface.shown_menus()[0], std::string(ui::main_window::kListMenu.control));
}

// QUORVANE_SOFFICE is set to the empty text only around the call. The call must then show the
// missing-program message, open nothing and leave no temp.xls behind.
TEST(ListMenu, WithoutASpreadsheetProgramAMessageSaysSo) {
    testing::TempDir run;
    ui::HeadlessSurface surface;
    ItemList items;
    add_two_rows(items);
    ::setenv("QUORVANE_SOFFICE", "", 1);
    open_in_excel(surface, items, run.str());
    ::unsetenv("QUORVANE_SOFFICE");
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_EQ(surface.messages()[0].text, "没有安装电子表格程序，无法打开宝贝列表！"_gbk);
    EXPECT_TRUE(surface.opened_addresses().empty());
    EXPECT_FALSE(std::filesystem::exists(run.path() / "temp.xls"));
}

// The real conversion: temp.xls holds the titles and the rows as text cells (an id with leading zeros
// keeps them). Read back by converting it to CSV with the same office program.
TEST(ListMenu, OpenInExcelWritesTempXlsAndOpensIt) {
    const auto office = find_office_program();
    if (!office) {
        GTEST_SKIP() << "no office program installed";
    }
    testing::TempDir run;
    ui::HeadlessSurface surface;
    ItemList items;
    add_two_rows(items);
    open_in_excel(surface, items, run.str());
    EXPECT_TRUE(surface.messages().empty());
    const std::string spreadsheet = run.str() + "/temp.xls";
    // The only address opened is temp.xls in the run folder, and no .xlsx is written beside it.
    ASSERT_EQ(surface.opened_addresses(), std::vector<std::string>{spreadsheet});
    ASSERT_TRUE(std::filesystem::exists(spreadsheet));
    EXPECT_FALSE(std::filesystem::exists(run.path() / "temp.xlsx"));

    testing::TempDir back;
    // The conversion runs headless with its own user profile under back, and writes temp.csv into
    // back.
    const std::string command =
        *office + " -env:UserInstallation=file://" + back.str() +
        "/profile --headless --convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76 --outdir " +
        back.str() + " " + spreadsheet + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The first row holds the column titles, then the rows follow in list order as name, price,
    // address, id. The empty price stays empty and "002" keeps its zeros.
    EXPECT_EQ(common::read_file(back.str() + "/temp.csv"),
              "宝贝名称,宝贝价格,宝贝地址,id\n"
              "甲,1.5,http://detail.example/1.html,1\n"
              "乙,,http://detail.example/2.html,002\n");
}

}  // namespace
}  // namespace quorvane::itemlist
