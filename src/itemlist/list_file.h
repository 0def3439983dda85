// The list file: GBK text, one row per line, fields `name||offer_id||price||address`.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "itemlist/item_row.h"

namespace quorvane::itemlist {

// Splits one line at every "||" (a "|" that is the second byte of a double-byte character is no part of a
// separator). One empty field at the end of the line is dropped, so an empty line has no fields.
std::vector<std::string> split_list_line(std::string_view line);

// Reads the rows of a list file: lines end with CR LF, LF or a lone CR (the last line needs no line end);
// only lines with exactly four fields become rows, the others are skipped.
std::vector<ItemRow> parse_list_file(std::string_view bytes);

// `rows` without `taken`: for each row of `taken` the first equal row of `rows` that is still there goes (one
// that is not there is passed over); the rows left keep their order.
std::vector<ItemRow> remove_rows(std::vector<ItemRow> rows, const std::vector<ItemRow>& taken);

// Writes the rows, each line ending with CR LF, and strips half-width and full-width blanks from the very
// beginning and end of the whole text.
std::string format_list_file(const std::vector<ItemRow>& rows);

// The read-modify-write of a list file that other programs may change meanwhile: under the file's advisory
// lock (common::FileLock, which every writer of the list takes for its read-modify-write) the rows the file
// holds now (none when it is missing) go through `change`, and the result is written back atomically
// (mode kept, through links). False when the file cannot be locked, read or written.
bool update_list_file(const std::filesystem::path& path,
                      const std::function<std::vector<ItemRow>(std::vector<ItemRow>)>& change);

}  // namespace quorvane::itemlist
