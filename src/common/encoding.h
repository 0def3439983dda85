// Code-page conversions at the edges of the core, backed by ICU.
//
// GBK here is code page 936 as ICU's "windows-936" maps it (0x80 is the euro sign). Conversions into GBK
// replace a character that GBK lacks by "?", the code page's default character. Invalid input bytes
// become U+FFFD on the way to Unicode (and so "?" in GBK). All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::common {

std::string utf8_to_gbk(std::string_view utf8);
// The same conversion into `out`, replacing its content and reusing its memory (for a caller that converts
// document after document).
void utf8_to_gbk(std::string_view utf8, std::string& out);
std::string gbk_to_utf8(std::string_view gbk);

std::u16string gbk_to_utf16(std::string_view gbk);
std::string utf16_to_gbk(std::u16string_view utf16);

std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

// The UTF-16LE bytes of a GBK text (no byte-order mark).
std::string gbk_to_utf16le_bytes(std::string_view gbk);

// Big5 (code page 950) to GBK, with traditional characters mapped to simplified ones.
std::string big5_to_simplified_gbk(std::string_view big5);

// True when the code point has a GBK (windows-936) form.
bool gbk_can_encode(char32_t code_point);

}  // namespace quorvane::common
