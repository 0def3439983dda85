/*
 * Tests the list file's text form through split_list_line, parse_list_file and format_list_file,
 * and the window commands built on ItemList and KeySelection. Those commands delete the selected
 * rows, export to or import from a path, and respond to the export and import buttons.
 * HeadlessSurface stands in for the window: it records the messages shown and answers file dialogs
 * only from a queue, so an unanswered dialog acts as cancelled. Files live in a TempDir.
 * FileSizeLimit makes writes past a size fail, showing that a failed export leaves the previous
 * file untouched.
 */
#include "window/list_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "itemlist/list_file.h"
#include "itemlist/list_selection.h"
#include "support/full_disk.h"
#include "support/headless_surface.h"
#include "support/temp_dir.h"

namespace quorvane::itemlist {
namespace {

using window::export_list_to_path;
using window::import_list_from_path;
using window::on_export_clicked;
using window::on_import_clicked;

using namespace common::literals;

// Fields are separated by "||", and a double-byte character's two bytes are taken together, so a
// "|" second byte never starts a separator. A single trailing empty field is dropped while empty
// fields in the middle stay.
TEST(ListFile, SplitRespectsDoubleByteCharactersAndDropsOneTrailingEmptyField) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a||1||2.5||http://x", {"a", "1", "2.5", "http://x"}},
        {"a||1||||http://x", {"a", "1", "", "http://x"}},  // empty price kept
        {"a||1||2.5||", {"a", "1", "2.5"}},                // empty address: three fields
        {"", {}},
        {"\x81|||b", {"\x81|", "b"}},  // the first "|" is the second byte of a character
        {"\x81||b", {"\x81||b"}},      // "\x81|" is one character: the rest holds no "||"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_list_line(c.line), c.fields) << c.line;
    }
}

// A line reads name||id||price||address, a different order from ItemRow's {name, price, address,
// id}. The "three||fields||only" line and the blank line are dropped, and the last line is read
// without any line end.
TEST(ListFile, ReadsOnlyFourFieldLinesWithLfOrCrLf) {
    const std::string file =
        "名称一||101||9.9||http://a\r\n"
        "three||fields||only\n"
        "\r\n"
        "名称二||102||||http://b\n"
        "last||103||1||http://c"_gbk;
    const std::vector<ItemRow> rows = parse_list_file(file);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (ItemRow{"名称一"_gbk, "9.9", "http://a", "101"}));
    EXPECT_EQ(rows[1], (ItemRow{"名称二"_gbk, "", "http://b", "102"}));
    EXPECT_EQ(rows[2], (ItemRow{"last", "1", "http://c", "103"}));
}

// The trailing lone CR ends the second line and adds no empty row.
TEST(ListFile, ALoneCrEndsALineToo) {
    const std::vector<ItemRow> rows = parse_list_file("a||1||2||http://a\rb||3||4||http://b\r");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (ItemRow{"b", "4", "http://b", "3"}));
}

// Every row, the last included, ends in CRLF. Only blanks at the very start of the whole text are
// removed: the first name loses its leading characters, while "second " keeps its trailing blank
// inside the text.
TEST(ListFile, WritesCrLfLinesAndStripsBlanksAroundTheWholeText) {
    const std::vector<ItemRow> rows = {{"\xA1\xA1  first", "1", "http://a", "11"}, {"second ", "", "", "12"}};
    const std::string text = format_list_file(rows);
    EXPECT_EQ(text, "first||11||1||http://a\r\nsecond ||12||||\r\n");
    // Round trip: the leading blanks of the first name are lost, the row with no address is skipped.
    const std::vector<ItemRow> back = parse_list_file(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], (ItemRow{"first", "1", "http://a", "11"}));
}

// selection is declared after items because it is built from the list, and members are destroyed
// in reverse, so the list outlives the selection.
class ItemListCommands : public ::testing::Test {
  protected:
    RowKey add(const std::string& name, const std::string& id) {
        return items.append(ItemRow{name, "", "http://o/" + id, id});
    }
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const ItemRow& row : items.rows()) {
            result.push_back(row.name);
        }
        return result;
    }
    std::filesystem::path path(const char* name) const { return dir.path() / name; }

    ui::HeadlessSurface surface;
    ItemList items;
    KeySelection selection{items};
    testing::TempDir dir;
};

// Two rows share the name "same". The later offer_id check shows that deletion goes by key: offer
// 1 stays and offer 2 goes.
TEST_F(ItemListCommands, DeleteSelectedRemovesExactlyTheSelectedRows) {
    add("same", "1");
    const RowKey second = add("same", "2");
    add("other", "3");
    const RowKey last = add("last", "4");
    selection.select(last);
    selection.select(second);
    delete_selected(items, selection);
    EXPECT_EQ(names(), (std::vector<std::string>{"same", "other"}));
    EXPECT_EQ(items.rows()[0].offer_id, "1");
    EXPECT_TRUE(selection.selected_keys().empty());  // the deleted rows are no longer selected
    delete_selected(items, selection);               // nothing selected: nothing deleted
    EXPECT_EQ(items.row_count(), 2);
}

// Rows are selected in the order third, first, second and second is deselected, yet selected_keys
// comes back in list order {first, third}. current_key is the first of them, and it moves to third
// once first leaves the list.
TEST_F(ItemListCommands, TheSelectionIsInListOrderAndForgetsRowsThatLeft) {
    const RowKey first = add("a", "1");
    const RowKey second = add("b", "2");
    const RowKey third = add("c", "3");
    EXPECT_EQ(current_key(selection), std::nullopt);
    selection.select(third);
    selection.select(first);
    selection.select(second);
    selection.deselect(second);
    EXPECT_EQ(selection.selected_keys(), (std::vector<RowKey>{first, third}));
    EXPECT_EQ(current_key(selection), first);
    items.remove({first});
    EXPECT_EQ(current_key(selection), third);
    selection.select(first);  // a key that left the list is not selected again
    EXPECT_EQ(selection.selected_keys(), std::vector<RowKey>{third});
}

// Between export and import a stale row is added; the import replaces the list instead of
// appending, so the rows equal those exported. Each command shows exactly one message.
TEST_F(ItemListCommands, ExportThenImportGivesTheSameRows) {
    items.append(ItemRow{"中文标题"_gbk, "12.50", "http://detail/offer/1.html", "1"});
    items.append(ItemRow{"second", "", "http://detail/offer/2.html", "2"});
    const std::vector<ItemRow> before = items.rows();
    ASSERT_TRUE(export_list_to_path(surface, items, path("list.txt")));
    items.clear();
    add("stale", "9");
    ASSERT_TRUE(import_list_from_path(surface, items, path("list.txt")));
    EXPECT_EQ(items.rows(), before);
    const auto messages = surface.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "宝贝列表已经成功导出！"_gbk);
    EXPECT_EQ(messages[1].text, "已经成功导入宝贝列表！"_gbk);
    EXPECT_EQ(messages[1].title, "温馨提示："_gbk);
}

// Import succeeds even though no line has four fields, and it still replaces the list, leaving it
// empty.
TEST_F(ItemListCommands, ImportOfAFileWithNoValidLineEmptiesTheList) {
    ASSERT_TRUE(common::write_native_file_atomically(path("bad.txt"), "just text\r\n"));
    add("kept?", "1");
    ASSERT_TRUE(import_list_from_path(surface, items, path("bad.txt")));
    EXPECT_EQ(items.row_count(), 0);
}

// A missing file makes the import fail without touching the list. The one message names the path
// in the GBK form given by gbk_path_text.
TEST_F(ItemListCommands, AFileThatCannotBeReadLeavesTheListAndSaysSo) {
    add("kept", "1");
    EXPECT_FALSE(import_list_from_path(surface, items, path("missing.txt")));
    EXPECT_EQ(names(), std::vector<std::string>{"kept"});
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_NE(surface.messages()[0].text.find(common::gbk_path_text(path("missing.txt"))), std::string::npos);
}

// Writing into a folder that does not exist fails, and the one message shown is not the success
// text.
TEST_F(ItemListCommands, AFailedExportIsReportedNotPraised) {
    add("row", "1");
    EXPECT_FALSE(export_list_to_path(surface, items, path("no-such-folder/list.txt")));
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_NE(surface.messages()[0].text, "宝贝列表已经成功导出！"_gbk);
}

TEST_F(ItemListCommands, AnExportThatFailsPartWayLeavesTheOldFileWhole) {
    add("old", "1");
    ASSERT_TRUE(export_list_to_path(surface, items, path("list.txt")));
    const std::optional<std::string> old_file = common::read_native_file(path("list.txt"));
    ASSERT_TRUE(old_file);
    // 400 more rows make the text far longer than the 2048-byte limit set below, so the write must
    // fail partway.
    for (int i = 0; i < 400; ++i) {
        add("row " + std::to_string(i), std::to_string(1000 + i));
    }
    {
        // Any file write past 2 KB fails, as on a disk that fills up during the write.
        testing::FileSizeLimit limit(2048);
        EXPECT_FALSE(export_list_to_path(surface, items, path("list.txt")));
    }
    // The limit has been lifted at the closing brace, so this read sees the file exactly as the
    // first export left it.
    EXPECT_EQ(common::read_native_file(path("list.txt")), old_file);
    // rfind at position 0 checks that the last message begins with the write-failure text.
    EXPECT_EQ(surface.messages().back().text.rfind("宝贝列表文件写入失败："_gbk, 0), 0u);
}

// Export of an empty list opens no dialog and shows nothing. Import with no queued answer is
// treated as cancelled. A queued answer for kListFileDialog gives the export its path.
TEST_F(ItemListCommands, DialogsGateTheCommands) {
    on_export_clicked(surface, items);  // empty list: no dialog, no message
    EXPECT_TRUE(surface.messages().empty());
    add("row", "1");
    on_import_clicked(surface, items);  // cancelled: nothing changes
    EXPECT_EQ(items.row_count(), 1);
    surface.queue_file_dialog_answer(ui::main_window::kListFileDialog, path("out.txt"));
    on_export_clicked(surface, items);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out.txt"));
}

TEST_F(ItemListCommands, DialogPathsKeepTheFileSystemsBytes) {
    // "ö" has no GBK form: the dialog's answer is used as it is, not rewritten as "h?".
    const std::filesystem::path folder = dir.path() / "hö";
    std::filesystem::create_directories(folder);
    items.append(ItemRow{"中文"_gbk, "1", "http://o/1", "1"});
    surface.queue_file_dialog_answer(ui::main_window::kListFileDialog, folder / "列表.txt");
    on_export_clicked(surface, items);
    EXPECT_TRUE(std::filesystem::exists(folder / "列表.txt"));
    // Checks that no file was made at the lossy form of the folder name.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "h?"));
    items.clear();
    surface.queue_file_dialog_answer(ui::main_window::kListFileDialog, folder / "列表.txt");
    on_import_clicked(surface, items);
    EXPECT_EQ(names(), std::vector<std::string>{"中文"_gbk});
}

}  // namespace
}  // namespace quorvane::itemlist
