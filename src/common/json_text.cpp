/*
 * Writes a UTF-8 text as a quoted JSON string value. Quotes and backslashes get a backslash, and
 * control bytes below 0x20 are escaped. Each well-formed UTF-8 sequence is copied whole, and any
 * other byte becomes U+FFFD. utf8_sequence checks the byte ranges, so json_string never copies an
 * overlong form, a surrogate or a code point above U+10FFFF.
 */
#include "common/json_text.h"

namespace quorvane::common {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The first byte fixes the length. Continuation bytes 0x80 to 0xBF, and 0xC0, 0xC1 and 0xF5 to
    // 0xFF, start no sequence and give 0.
    const unsigned char first = byte(at);
    std::size_t length = 0;
    // These bounds apply to the second byte only; the later bytes always need 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first < 0x80) {
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        low = first == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = first == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size check comes before any byte past `at` is read. For a sequence cut off by the end,
    // such as E4 B8 as the last two bytes, each byte gives 0 in turn and becomes its own U+FFFD.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string json_string(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // The two extra bytes are for the quotes; escapes and replacements may still grow the string.
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    for (std::size_t at = 0; at < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[at]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            ++at;
        } else if (c == '\n') {
            out += "\\n";
            ++at;
        } else if (c == '\r') {
            out += "\\r";
            ++at;
        } else if (c == '\t') {
            out += "\\t";
            ++at;
        } else if (c < 0x20) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
            ++at;
        } else if (const std::size_t length = utf8_sequence(utf8, at); length != 0) {
            out.append(utf8.substr(at, length));
            at += length;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no well-formed sequence
            ++at;
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace quorvane::common
