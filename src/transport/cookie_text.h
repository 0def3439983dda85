// Reading the cookies a response sets out of its raw header block, in the two text formats the callers
// receive, and the name/data pairs that go into the shared cookie store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::transport {

// One cookie as the store receives it from a Set-Cookie line: the name before the first "=" and the data
// after it, attributes included ("1; path=/").
struct ReceivedCookie {
    std::string name;
    std::string data;
};

// Page profile format: when the block contains "Set-Cookie: " (exact case), every line that contains it
// (any case) contributes the text of its cookie line (the line without its first 12 characters) before
// the first ";" followed by ";" (just ";" for a line without one). The cookie lines also go to `received`.
std::string page_cookie_text(std::string_view header_block, std::vector<ReceivedCookie>& received);

// API and synchronous-request format: for every line containing "Set-Cookie" (exact case) whose text
// between the first "=" and the next ";" is not empty, the trimmed text between "Set-Cookie:" and ";"
// is appended to `cookie_text`, after "; " when the text is not empty. Lines without a ";" after their
// "=" contribute nothing.
void append_plain_cookie_text(std::string_view header_block, std::string& cookie_text);

// The API profile's store writes: every line containing "Set-Cookie" without its first 12 characters.
std::vector<ReceivedCookie> api_received_cookies(std::string_view header_block);

}  // namespace quorvane::transport
