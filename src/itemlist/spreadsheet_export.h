// The item list as a spreadsheet: a workbook written with libxlsxwriter (every cell in text format "@"),
// turned into the legacy ".xls" format by LibreOffice running headless with a private profile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "itemlist/item_row.h"

namespace quorvane::itemlist {

// Writes an .xlsx workbook: row 1 "宝贝名称", "宝贝价格", "宝贝地址", "id"; then the rows' name, price,
// address and offer id, each cell in text format. False when the file cannot be written.
bool write_list_workbook(const std::vector<ItemRow>& rows, std::string_view gbk_path);

// The LibreOffice program ("soffice" or "libreoffice" on PATH, or $QUORVANE_SOFFICE), or nothing.
std::optional<std::string> find_office_program();

// Converts `source` (a workbook) into "<folder>/<source base name>.xls" with the office program, using a
// private profile folder so a running office instance is neither used nor disturbed. `wait` is called
// about every 20 ms while the conversion runs (the window keeps handling events). Gives up after
// `timeout_seconds`. True when the converted file exists afterwards.
bool convert_to_xls(const std::string& office_program, std::string_view gbk_source,
                    std::string_view gbk_folder, const std::function<void()>& wait,
                    int timeout_seconds = 120);

}  // namespace quorvane::itemlist
