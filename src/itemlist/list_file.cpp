#include "itemlist/list_file.h"

#include "common/gbk_text.h"

namespace quorvane::itemlist {

std::vector<std::string> split_list_line(std::string_view line) {
    std::vector<std::string> fields = common::split_text(line, "||");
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

std::string format_list_file(const std::vector<ItemRow>& rows) {
    std::string text;
    for (const ItemRow& row : rows) {
        text.append(row.name).append("||").append(row.offer_id).append("||").append(row.price).append("||");
        text.append(row.address).append("\r\n");
    }
    return common::trim_blanks(text);
}

}  // namespace quorvane::itemlist
