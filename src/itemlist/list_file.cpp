/*
 * Reads and writes list files, where each line holds one row as name, offer id, price and address,
 * separated by "||". parse_list_file and format_list_file convert between file text and ItemRow
 * values. remove_rows takes given rows out of a list, and update_list_file applies a change to a
 * file under a file lock.
 */
#include "itemlist/list_file.h"

#include <map>
#include <tuple>

#include "common/files.h"
#include "common/gbk_text.h"

namespace quorvane::itemlist {

std::vector<std::string> split_list_line(std::string_view line) {
    std::vector<std::string> fields = common::split_text(line, "||");
    // An empty last field, as a line ending in "||" gives, is dropped.
    if (!fields.empty() && fields.back().empty()) {
        fields.pop_back();
    }
    return fields;
}

std::vector<ItemRow> parse_list_file(std::string_view bytes) {
    std::vector<ItemRow> rows;
    for (const common::TextLine& line : common::split_lines(bytes)) {
        std::vector<std::string> fields = split_list_line(line.text);
        if (fields.size() == 4) {
            rows.push_back(
                {std::move(fields[0]), std::move(fields[2]), std::move(fields[3]), std::move(fields[1])});
        }
    }
    return rows;
}

std::vector<ItemRow> remove_rows(std::vector<ItemRow> rows, const std::vector<ItemRow>& taken) {
    using Fields = std::tuple<std::string_view, std::string_view, std::string_view, std::string_view>;
    const auto fields = [](const ItemRow& row) {
        return Fields{row.name, row.price, row.address, row.offer_id};
    };
    std::map<Fields, int> to_remove;
    for (const ItemRow& row : taken) {
        ++to_remove[fields(row)];
    }
    std::vector<ItemRow> kept;
    kept.reserve(rows.size());
    for (ItemRow& row : rows) {
        const auto found = to_remove.find(fields(row));
        // Each taken row removes one equal row, the earliest: rows A A B minus A leave A B.
        if (found != to_remove.end() && found->second > 0) {
            --found->second;
            continue;
        }
        kept.push_back(std::move(row));
    }
    return kept;
}

std::string format_list_file(const std::vector<ItemRow>& rows) {
    std::string text;
    for (const ItemRow& row : rows) {
        text.append(row.name).append("||").append(row.offer_id).append("||").append(row.price).append("||");
        text.append(row.address).append("\r\n");
    }
    return common::trim_blanks(text);
}

bool update_list_file(const std::filesystem::path& path,
                      const std::function<std::vector<ItemRow>(std::vector<ItemRow>)>& change) {
    std::error_code error;
    // Checked before the lock, because the lock creates a missing file.
    const bool existed = std::filesystem::exists(path, error);
    const common::FileLock lock(path);
    if (!lock.locked()) {
        return false;
    }
    // The read, the change and the write all happen while the lock is held.
    const std::optional<std::string> bytes = common::read_native_file(path);
    if (!bytes) {
        return false;
    }
    // The lock created a missing file; it gets the mode a new list file gets, whatever the umask.
    const std::optional<unsigned> mode = existed ? std::nullopt : std::optional<unsigned>(0644);
    return common::write_native_file_atomically(path, format_list_file(change(parse_list_file(*bytes))),
                                                mode);
}

}  // namespace quorvane::itemlist
