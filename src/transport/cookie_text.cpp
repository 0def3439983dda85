/*
 * Reads the cookies a response sets out of its raw header block. It cuts the block into lines with
 * split_bytes at each CR LF and picks the lines that mention Set-Cookie. From those lines it
 * builds either the page-profile cookie text, the plain "name=value; ..." text, or a list of
 * name/data pairs. split_cookie_line does the name/data split for both page_cookie_text and
 * api_received_cookies.
 */
#include "transport/cookie_text.h"

#include "common/gbk_text.h"
#include "transport/header_text.h"

namespace quorvane::transport {
namespace {

using common::find_text;
using common::npos;

// The cookie line with its "Set-Cookie: " prefix (the first 12 characters) dropped, split into name and
// data at its first "=". False when it has no "=", which names no cookie.
bool split_cookie_line(std::string_view line, ReceivedCookie& cookie) {
    // A line of 12 characters or fewer leaves nothing to search, so it yields false; "Set-Cookie:
    // a=1; path=/" gives name "a" and data "1; path=/".
    std::string_view rest = line.size() > 12 ? line.substr(12) : std::string_view();
    std::size_t equals = find_text(rest, "=");
    if (equals == npos) {
        return false;
    }
    cookie.name = std::string(rest.substr(0, equals));
    cookie.data = std::string(rest.substr(equals + 1));
    return true;
}

}  // namespace

std::string page_cookie_text(std::string_view header_block, std::vector<ReceivedCookie>& received) {
    std::string text;
    // This pre-check on the whole block is exact-case, while the per-line test below ignores case,
    // so a block that spells it only as "set-cookie: " produces an empty text.
    if (!common::contains_text(header_block, "Set-Cookie: ")) {
        return text;
    }
    for (const std::string& line : split_bytes(header_block, "\r\n")) {
        if (!common::contains_text(line, "Set-Cookie: ", true)) {
            continue;
        }
        // The first 12 characters are dropped wherever the match sits in the line, even when
        // "Set-Cookie: " is not at its start.
        std::string_view cookie_line =
            line.size() > 12 ? std::string_view(line).substr(12) : std::string_view();
        std::size_t semicolon = find_text(cookie_line, ";");
        // "a=1; path=/" adds "a=1;", while "a=1" with no ";" adds only the ";" below.
        if (semicolon != npos) {
            text += cookie_line.substr(0, semicolon);
        }
        text += ';';
        ReceivedCookie cookie;
        // A line with no "=" still adds its ";" to the text but gives no pair to `received`.
        if (split_cookie_line(line, cookie)) {
            received.push_back(std::move(cookie));
        }
    }
    return text;
}

void append_plain_cookie_text(std::string_view header_block, std::string& cookie_text) {
    if (!common::contains_text(header_block, "Set-Cookie:")) {
        return;
    }
    for (const std::string& line : split_bytes(header_block, "\r\n")) {
        if (!common::contains_text(line, "Set-Cookie")) {
            continue;
        }
        std::size_t equals = find_text(line, "=");
        if (equals == npos) {
            continue;
        }
        std::size_t semicolon = find_text(line, ";", equals + 1);
        // Skips a cookie with an empty value such as "a=; path=/" as well as one with no
        // attributes; "Set-Cookie: a=1; path=/" appends "a=1".
        if (semicolon == npos || semicolon == equals + 1) {
            continue;
        }
        if (!cookie_text.empty()) {
            cookie_text += "; ";
        }
        cookie_text += common::trim_whitespace(common::text_between(line, "Set-Cookie:", ";"));
    }
}

std::vector<ReceivedCookie> api_received_cookies(std::string_view header_block) {
    std::vector<ReceivedCookie> received;
    for (const std::string& line : split_bytes(header_block, "\r\n")) {
        ReceivedCookie cookie;
        // The match is exact-case and may sit anywhere in the line; split_cookie_line still drops
        // the line's first 12 characters.
        if (common::contains_text(line, "Set-Cookie") && split_cookie_line(line, cookie)) {
            received.push_back(std::move(cookie));
        }
    }
    return received;
}

}  // namespace quorvane::transport
