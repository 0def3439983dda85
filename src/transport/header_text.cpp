/*
 * Builds the header text each profile sends by appending default lines to the caller's extra
 * headers whenever a case-insensitive search does not find them. It also cuts texts into pieces at
 * a byte separator. header_lines is split_bytes with the empty pieces dropped.
 */
#include "transport/header_text.h"

#include "common/gbk_text.h"

namespace quorvane::transport {
namespace {

using common::contains_text;

bool has_nocase(std::string_view text, std::string_view needle) {
    return contains_text(text, needle, true);
}

std::string referer_line(std::string_view address) {
    return "Referer: " + std::string(address) + "\r\n";
}

std::string content_length_line(std::size_t length) {
    return "Content-Length: " + std::to_string(length) + "\r\n";
}

}  // namespace

std::string page_agent(std::string_view extra_headers) {
    if (!has_nocase(extra_headers, "User-Agent:")) {
        return std::string(kPageAgent);
    }
    // The value runs from after "User-Agent:" to the next CR LF and is trimmed: "User-Agent:
    // X/1\r\n" gives "X/1".
    return common::trim_whitespace(common::text_between(extra_headers, "User-Agent:", "\r\n"));
}

std::string page_header_text(const HttpRequestSpec& spec, bool post) {
    std::string text = spec.extra_headers;
    if (!has_nocase(text, "Accept")) {
        text += kPageAcceptLine;
    }
    // The test ignores case but the removal looks for the exact spelling, so "refererno"
    // suppresses the Referer line yet stays in the text.
    if (has_nocase(text, "RefererNo")) {
        std::size_t marker = common::find_text(text, "RefererNo");
        if (marker != common::npos) {
            // 9 is the length of "RefererNo".
            text.erase(marker, 9);
        }
    } else if (!has_nocase(text, "Referer")) {
        // The Referer is the request's own address.
        text += referer_line(spec.address);
    }
    if (!has_nocase(text, "Accept-Language")) {
        text += "Accept-Language: zh-cn\r\n";
    }
    if (!spec.cookies.empty()) {
        // The Cookie line follows the default lines; header_lines later drops the blank piece its
        // extra CR LF leaves.
        text += "Cookie: " + spec.cookies + "\r\n\r\n";
    }
    if (post && !spec.body.empty()) {
        if (!has_nocase(text, "Content-Type")) {
            text += kFormContentTypeLine;
        }
        // The page profile keeps a caller's Content-Length, while the API profile below always
        // appends one.
        if (!has_nocase(text, "Content-Length")) {
            text += content_length_line(spec.body.size());
        }
    }
    return text;
}

std::string api_header_text(const HttpRequestSpec& spec, bool post) {
    std::string text = spec.extra_headers;
    if (!has_nocase(text, "Accept: ")) {
        text += "Accept: " + std::string(kPlainAcceptTypes) + "\r\n";
    }
    if (!has_nocase(text, "Referer: ")) {
        text += referer_line(spec.address);
    }
    if (!has_nocase(text, "Accept-Language: ")) {
        text += "Accept-Language: zh-cn\r\n";
    }
    if (post && !spec.body.empty()) {
        if (!has_nocase(text, "Content-Type: ")) {
            text += kFormContentTypeLine;
        }
        text += content_length_line(spec.body.size());
    }
    return text;
}

std::vector<std::string> split_bytes(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    while (true) {
        // "a\r\n\r\nb" gives "a", "" and "b"; an empty text gives a single empty piece, and a
        // trailing separator gives a trailing empty piece.
        std::size_t end = text.find(separator);
        pieces.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(end + separator.size());
    }
}

std::vector<std::string> header_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string& piece : split_bytes(text, "\r\n")) {
        // "A: 1\r\n\r\n" gives the single line "A: 1".
        if (!piece.empty()) {
            lines.push_back(std::move(piece));
        }
    }
    return lines;
}

}  // namespace quorvane::transport
