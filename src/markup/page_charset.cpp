/*
 * Finds a declared charset label in HTTP headers, a byte-order mark, a meta content value or the
 * start of a page; all but the mark go through charset_after, which locates the word charset
 * without regard to case and reads the value after its '='. Labels come back as written, neither
 * lowered nor checked against known charsets, and "" means none was found.
 */
#include "markup/page_charset.h"

#include <algorithm>
#include <utility>

#include "common/gbk_text.h"

namespace quorvane::markup {
namespace {

// The pre-scan reads no further than this many leading bytes, so a meta element past them is not
// found by charset_from_meta.
constexpr std::size_t kMetaScanBytes = 1024;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The value after `name=` at `at` in `text`: quoted or up to a blank, ";" or ">".
std::string value_at(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at])) {
        ++at;
    }
    // Quoted: the value runs to the matching quote, or to the end when it is never closed, and is
    // cut again at a blank or ';'. Example: charset="utf-8" gives utf-8.
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        const std::size_t end = text.find(quote, at);
        std::string_view value = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        // A quoted content attribute may itself hold "text/html; charset=gbk".
        const std::size_t stop = value.find_first_of(" \t;");
        return std::string(value.substr(0, stop));
    }
    // Unquoted: the value also stops at a quote or '/', so inside content="text/html; charset=gbk"
    // it ends before the closing quote, and charset=utf-8/> gives utf-8.
    std::size_t end = at;
    while (end < text.size() && !is_space(text[end]) && text[end] != ';' && text[end] != '>' &&
           text[end] != '"' && text[end] != '\'' && text[end] != '/') {
        ++end;
    }
    return std::string(text.substr(at, end - at));
}

// The value of `charset=` inside `text`, searched without regard to case.
std::string charset_after(std::string_view text) {
    // Only the first occurrence of charset counts; when no '=' follows it (blanks allowed
    // between), the result is "" and no later occurrence is tried.
    const std::size_t at = common::find_text_nocase(text, "charset");
    if (at == common::npos) {
        return {};
    }
    std::size_t next = at + 7;
    while (next < text.size() && is_space(text[next])) {
        ++next;
    }
    if (next >= text.size() || text[next] != '=') {
        return {};
    }
    return value_at(text, next + 1);
}

}  // namespace

std::string charset_parameter(std::string_view content_type) {
    // Without a ';' there are no parameters: "text/html" gives "".
    const std::size_t semicolon = content_type.find(';');
    if (semicolon == std::string_view::npos) {
        return {};
    }
    return charset_after(content_type.substr(semicolon + 1));
}

std::string charset_from_byte_order_mark(std::string_view page, std::size_t& mark_bytes) {
    // The first mark the page starts with wins; each mark is paired with the label returned for
    // it.
    static constexpr std::pair<std::string_view, std::string_view> kMarks[] = {
        {"\xEF\xBB\xBF", "utf-8"},
        {"\xFE\xFF", "utf-16be"},
        {"\xFF\xFE", "utf-16le"},
    };
    for (const auto& [mark, charset] : kMarks) {
        if (page.starts_with(mark)) {
            mark_bytes = mark.size();
            return std::string(charset);
        }
    }
    mark_bytes = 0;
    return {};
}

std::string charset_from_meta_content(std::string_view content) {
    return charset_after(content);
}

std::string charset_from_headers(std::string_view header_block) {
    std::string charset;
    // Every Content-Type line overwrites the result, so a later such line without a charset resets
    // it to "".
    for (const common::TextLine& line : common::split_lines(header_block)) {
        constexpr std::string_view kName = "content-type:";
        if (line.text.size() >= kName.size() &&
            common::equals_nocase(line.text.substr(0, kName.size()), kName)) {
            charset = charset_parameter(line.text.substr(kName.size()));
        }
    }
    return charset;
}

std::string charset_from_meta(std::string_view page) {
    const std::string_view head = page.substr(0, std::min(page.size(), kMetaScanBytes));
    // Each "<meta" in the window is read up to its '>' (or the window's end) and the first tag
    // yielding a non-empty value wins; the next search starts five bytes on, past "<meta".
    for (std::size_t at = common::find_text_nocase(head, "<meta"); at != common::npos;
         at = common::find_text_nocase(head, "<meta", at + 5)) {
        const std::size_t end = head.find('>', at);
        const std::string_view tag =
            head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
        std::string charset = charset_after(tag);
        if (!charset.empty()) {
            return charset;
        }
    }
    return {};
}

}  // namespace quorvane::markup
