// Reading a package file back as an importer would: its format from the first bytes, its three header
// lines, and its rows split into fields.
//
// Rows follow the usual rules of such files: fields are separated by "," (Taobao Assistant 5.x) or TAB
// (listing assistant), a row ends with CR LF, a field that starts with a double quote runs to the next
// quote that is not doubled, and may hold separators and line ends. A quoted field followed by anything but
// a separator or the row's end, a quote inside an unquoted field, or a quote that never closes is a quoting
// error; such a row is taken to end at the end of its first line, so that the rows after it are still
// read one by one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/options.h"

namespace quorvane::package {

struct PackageRow {
    int number = 0;                   // 1-based among the data rows
    int line = 0;                     // the file's line (1-based) where the row starts
    std::vector<std::string> fields;  // GBK; empty after a quoting error
    bool quote_error = false;
    bool cut = false;  // the file ends inside this row (no row end after it)
    // Columns (1-based) whose bytes do not decode in the file's encoding: GBK that is not well formed, or a
    // UTF-16 surrogate without its partner. Such a field holds "?" where the listing assistant's text has
    // what does not decode.
    std::vector<std::size_t> undecodable_columns;
};

struct PackageContent {
    settings::PackageFormat format = settings::PackageFormat::TaobaoAssistant5;
    std::vector<int> wrong_header_lines;  // 1 to 3: lines that differ from the writer's header
    std::vector<PackageRow> rows;
    // Listing assistant only: the closing zero character is missing (the file was cut), or the file goes
    // on after it or has an odd number of bytes.
    bool end_missing = false;
    bool bytes_after_end = false;
};

// The format whose file starts with these bytes: FF FE for the listing assistant, "version 1.00" for
// Taobao Assistant 5.x. Nothing for any other start.
std::optional<settings::PackageFormat> detect_package_format(std::string_view first_bytes);

// The whole file read back; nothing when detect_package_format knows no format for it.
std::optional<PackageContent> read_package(std::string_view bytes);

}  // namespace quorvane::package
