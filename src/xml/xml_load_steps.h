// The text steps of XmlTree::load, before and around the element parse: the encoding decision, the
// CDATA placeholder marker, CDATA protection and restoration, and the cut into segments.
//
// They work on bytes. Every delimiter involved is an ASCII byte below 0x40, which never occurs as the
// second byte of a double-byte GBK character, so byte scans are safe on GBK text.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_tree.h"

namespace quorvane::xml {

// The encoding value the document declares: the text after the first "encoding" (any case) up to the
// next "?>", without "=" and double quotes, trimmed of spaces and lower-cased. Without "encoding" the
// value starts at the 7th byte. Nothing when no "?>" follows.
std::optional<std::string> declared_encoding(std::string_view document);

// True when load converts the document from UTF-8 to GBK: never for a declared "gb2312", always for a
// declared "utf-8", else when `force_utf8` is set.
bool converts_from_utf8(std::string_view document, bool force_utf8);

// Draws "@" and five capital letters until the marker does not occur in the document; at most 100
// draws. Returns the empty text when every draw occurred. Without a source, a generator seeded from
// the clock supplies the letters.
std::string draw_marker(std::string_view document, const LetterSource& letters);

// A document whose CDATA sections are replaced by placeholders.
struct ProtectedDocument {
    std::string text;                        // the changed document; empty when it had no section
    std::vector<std::string_view> sections;  // contents of the sections, views into the original document
    std::vector<std::size_t> placeholders;   // where each placeholder starts in `text`
};

// Replaces every CDATA section "<![CDATA[...]]>" by the placeholder marker "," n "." (n = 1, 2, ... in
// document order). Without any section `out` stays empty and the document is used as it is. Returns
// false for a section without "]]>". The memory `out` holds is reused.
bool protect_cdata(std::string_view document, std::string_view marker, ProtectedDocument& out);

// An element text holding a placeholder becomes the content of its section (any other text beside it is
// dropped); a text without one, or with a number outside 1..sections, stays as it is.
std::string_view restore_cdata(std::string_view text, std::string_view marker,
                               const std::vector<std::string_view>& sections);

// Cuts the document at every "<" (the "<" belongs to no segment; the first segment is what precedes the
// first "<") and hands each segment to `on_segment` in order, stopping when it returns false. With
// `quote_aware`, a "<" cuts only outside double quotes: every double quote of the document toggles.
// Returns false when `on_segment` stopped the cut.
template <typename OnSegment>
bool split_segments(std::string_view document, bool quote_aware, OnSegment&& on_segment) {
    const char* const begin = document.data();
    const std::size_t size = document.size();
    const auto find_byte = [&](char byte, std::size_t from) -> std::size_t {
        if (from >= size) {
            return std::string_view::npos;
        }
        const void* hit = std::memchr(begin + from, byte, size - from);
        return hit == nullptr ? std::string_view::npos
                              : static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
    };
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t segment_start = 0;
    std::size_t next_cut = find_byte('<', 0);
    std::size_t next_quote = quote_aware ? find_byte('"', 0) : kNone;
    while (next_cut != kNone) {
        if (next_quote < next_cut) {
            // Inside quotes up to the closing quote; a "<" in there cuts nothing.
            const std::size_t closing = find_byte('"', next_quote + 1);
            if (closing == kNone) {
                break;
            }
            next_quote = find_byte('"', closing + 1);
            if (next_cut < closing) {
                next_cut = find_byte('<', closing + 1);
            }
            continue;
        }
        if (!on_segment(document.substr(segment_start, next_cut - segment_start))) {
            return false;
        }
        segment_start = next_cut + 1;
        next_cut = find_byte('<', segment_start);
    }
    return on_segment(document.substr(segment_start));
}

}  // namespace quorvane::xml
