/*
 * Reads and rewrites INI text held in memory, with file forms that only wrap reading and writing
 * the whole file. Text is split into lines that carry their offsets. find_section takes the first
 * header whose name matches without regard to case and runs to the next header, and a key is
 * looked for only inside that span. Writing splices the new "key=value" line into the original
 * text by those offsets, so every other byte comes through unchanged.
 */
#include "settings/profile_file.h"

#include <optional>
#include <vector>

#include "common/files.h"
#include "common/gbk_text.h"

namespace quorvane::settings {
namespace {

using Line = common::TextLine;
using common::split_lines;

bool ends_with_line_end(std::string_view text) {
    // Checked before appending, so an added header or key never joins a last line that has no line
    // end.
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

std::string_view strip(std::string_view text) {
    // Only spaces and tabs count as blanks here.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string_view> section_name(std::string_view line) {
    line = strip(line);
    if (line.size() < 2 || line.front() != '[') {
        return std::nullopt;
    }
    // Text after the first ']' is ignored: "[ PRICE ] x" names PRICE.
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return strip(line.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing (comments and lines without "=").
std::optional<std::string_view> key_name(std::string_view line) {
    const std::string_view stripped = strip(line);
    // A line starting with ';' after blanks is a comment even when it holds '='.
    if (stripped.empty() || stripped.front() == ';') {
        return std::nullopt;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    // The key is the text before the first '=', blanks removed, so "=x" gives an empty key.
    return strip(line.substr(0, equals));
}

// Where the section's lines are: [first, last) indexes of its key lines, or nothing when it is missing.
struct SectionSpan {
    // header is the index of the "[name]" line; its key lines run from header + 1 up to end.
    std::size_t header = 0;
    std::size_t end = 0;  // index of the next section header, or the number of lines
};

std::optional<SectionSpan> find_section(const std::vector<Line>& lines, std::string_view section) {
    // Only the first matching header is used; keys under a repeated header later in the text are
    // never read or written.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = section_name(lines[i].text);
        if (name && common::equals_nocase(*name, section)) {
            std::size_t end = i + 1;
            while (end < lines.size() && !section_name(lines[end].text)) {
                ++end;
            }
            return SectionSpan{i, end};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string read_profile_string(std::string_view file_text, std::string_view section, std::string_view key) {
    const std::vector<Line> lines = split_lines(file_text);
    const auto span = find_section(lines, section);
    if (!span) {
        return {};
    }
    // The first line with the key wins; later duplicates are ignored, and the value is everything
    // after that line's first '='.
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        auto name = key_name(lines[i].text);
        if (name && common::equals_nocase(*name, key)) {
            std::string_view value = strip(lines[i].text.substr(lines[i].text.find('=') + 1));
            // Only a matching pair of quotes is removed: 'a b' reads as a b, while 'a b" is kept
            // as it is.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
    }
    return {};
}

std::string write_profile_string(std::string_view file_text, std::string_view section, std::string_view key,
                                 std::string_view value) {
    const std::vector<Line> lines = split_lines(file_text);
    const std::string entry = std::string(key) + "=" + std::string(value) + "\r\n";
    const auto span = find_section(lines, section);
    std::string result;
    if (!span) {
        // A missing section goes at the end of the file with its one key.
        result = std::string(file_text);
        if (!result.empty() && !ends_with_line_end(result)) {
            result += "\r\n";
        }
        result.append("[").append(section).append("]\r\n").append(entry);
        return result;
    }
    // Replace the key's line when the section has it.
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        auto name = key_name(lines[i].text);
        if (name && common::equals_nocase(*name, key)) {
            // Only the old line's bytes are replaced; the text before and after it is copied
            // unchanged.
            result.append(file_text.substr(0, lines[i].begin));
            result.append(entry);
            result.append(file_text.substr(lines[i].end));
            return result;
        }
    }
    // Otherwise insert it after the section's last non-blank line.
    std::size_t after = span->header;
    // Trailing blank lines stay after the new key; a section with no non-blank line gets it right
    // after its header.
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        if (!strip(lines[i].text).empty()) {
            after = i;
        }
    }
    const std::size_t insert_at = lines[after].end;
    result.append(file_text.substr(0, insert_at));
    if (!result.empty() && !ends_with_line_end(result)) {
        result += "\r\n";
    }
    result.append(entry);
    result.append(file_text.substr(insert_at));
    return result;
}

std::string read_profile_file(std::string_view gbk_path, std::string_view section, std::string_view key) {
    const std::optional<std::string> text = common::read_file(gbk_path);
    if (!text) {
        return {};
    }
    return read_profile_string(*text, section, key);
}

bool write_profile_file(std::string_view gbk_path, std::string_view section, std::string_view key,
                        std::string_view value) {
    const std::string text = common::read_file(gbk_path).value_or("");  // a missing file starts empty
    return common::write_file(gbk_path, write_profile_string(text, section, key, value));
}

}  // namespace quorvane::settings
