/*
 * Handlers of the item list's context menu: they copy or open cells of the current row through the
 * window surface, and they export the whole list to a spreadsheet. The export writes temp.xlsx in
 * the run folder and converts it to temp.xls with the office program while the window keeps
 * handling events. It removes the .xlsx whether or not the conversion worked, then opens the .xls
 * through the shell. Each failure shows one warning box and stops.
 */
#include "itemlist/list_menu.h"

#include <filesystem>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "itemlist/list_view.h"
#include "itemlist/spreadsheet_export.h"

namespace quorvane::itemlist {

using namespace common::literals;
using ui::main_window::kItemList;

namespace {

// A row below 0 means no row is current, so this returns an empty text, and the copy and open
// handlers then pass an empty string on.
std::string current_cell(ui::WindowSurface& surface, int column) {
    const int row = surface.current_row(kItemList);
    return row < 0 ? std::string() : surface.cell_text(kItemList, row, column);
}

}  // namespace

void show_list_menu(ui::WindowSurface& surface) {
    surface.popup_menu(ui::main_window::kListMenu);
}

void copy_address(ui::WindowSurface& surface) {
    surface.set_clipboard_text(current_cell(surface, kAddressColumn));
}

void copy_name(ui::WindowSurface& surface) {
    surface.set_clipboard_text(current_cell(surface, kNameColumn));
}

void open_address(ui::WindowSurface& surface) {
    surface.open_with_shell(current_cell(surface, kAddressColumn));
}

void open_in_excel(ui::WindowSurface& surface, std::string_view run_directory) {
    const std::optional<std::string> office = find_office_program();
    if (!office) {
        surface.message_box("没有安装电子表格程序，无法打开宝贝列表！"_gbk, "提示"_gbk,
                            ui::MessageIcon::Warning);
        return;
    }
    const std::string workbook = common::join_path(run_directory, "temp.xlsx");
    if (!write_list_workbook(all_rows(surface), workbook)) {
        surface.message_box("电子表格文件写入失败："_gbk + workbook, "提示"_gbk, ui::MessageIcon::Warning);
        return;
    }
    surface.process_events();
    const bool converted =
        convert_to_xls(*office, workbook, run_directory, [&] { surface.process_events(); });
    std::error_code ignored;
    std::filesystem::remove(common::native_path(workbook), ignored);
    const std::string spreadsheet = common::join_path(run_directory, "temp.xls");
    if (!converted) {
        surface.message_box("电子表格转换失败，无法打开宝贝列表！"_gbk, "提示"_gbk, ui::MessageIcon::Warning);
        return;
    }
    surface.open_with_shell(spreadsheet);
}

}  // namespace quorvane::itemlist
