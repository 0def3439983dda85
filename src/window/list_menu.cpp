/*
 * Handles the list view's pop-up menu: copying or opening the selected row's address or name, and
 * showing the whole list in a spreadsheet program. The row actions share current_row, which falls
 * back to an empty row, so with no selection they pass empty text on. The spreadsheet action
 * writes a temporary .xlsx into the run directory, converts it to .xls with the office program it
 * finds, and opens the result.
 */
#include "window/list_menu.h"

#include <filesystem>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "itemlist/spreadsheet_export.h"

namespace quorvane::window {

using namespace common::literals;

namespace {

// The current row, or an empty row when none is selected.
itemlist::ItemRow current_row(const itemlist::ItemList& items, itemlist::ListSelection& selection) {
    const std::optional<itemlist::RowKey> key = itemlist::current_key(selection);
    // An empty row also stands in when the key no longer names a row in the list.
    return key ? items.row(*key).value_or(itemlist::ItemRow{}) : itemlist::ItemRow{};
}

}  // namespace

void show_list_menu(ui::WindowSurface& surface) {
    surface.popup_menu(ui::main_window::kListMenu);
}

void copy_address(ui::WindowSurface& surface, const itemlist::ItemList& items,
                  itemlist::ListSelection& selection) {
    surface.set_clipboard_text(current_row(items, selection).address);
}

void copy_name(ui::WindowSurface& surface, const itemlist::ItemList& items,
               itemlist::ListSelection& selection) {
    surface.set_clipboard_text(current_row(items, selection).name);
}

void open_address(ui::WindowSurface& surface, const itemlist::ItemList& items,
                  itemlist::ListSelection& selection) {
    surface.open_with_shell(current_row(items, selection).address);
}

void open_in_excel(ui::WindowSurface& surface, const itemlist::ItemList& items,
                   std::string_view run_directory) {
    const std::optional<std::string> office = itemlist::find_office_program();
    if (!office) {
        surface.message_box("没有安装电子表格程序，无法打开宝贝列表！"_gbk, "提示"_gbk,
                            ui::MessageIcon::Warning);
        return;
    }
    const std::string workbook = common::join_path(run_directory, "temp.xlsx");
    if (!itemlist::write_list_workbook(items.rows(), workbook)) {
        surface.message_box("电子表格文件写入失败："_gbk + workbook, "提示"_gbk, ui::MessageIcon::Warning);
        return;
    }
    // Pending window events are handled before the conversion, and the callback keeps handling
    // them while the conversion runs.
    surface.process_events();
    const bool converted =
        itemlist::convert_to_xls(*office, workbook, run_directory, [&] { surface.process_events(); });
    std::error_code ignored;
    // The temporary workbook is removed whether or not the conversion succeeded, and any removal
    // error is ignored.
    std::filesystem::remove(common::native_path(workbook), ignored);
    const std::string spreadsheet = common::join_path(run_directory, "temp.xls");
    if (!converted) {
        surface.message_box("电子表格转换失败，无法打开宝贝列表！"_gbk, "提示"_gbk, ui::MessageIcon::Warning);
        return;
    }
    surface.open_with_shell(spreadsheet);
}

}  // namespace quorvane::window
