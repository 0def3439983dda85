// Text helpers for the system's internal text: byte strings in code page 936 (GBK).
//
// Every text inside the core is a std::string of GBK bytes. Lengths and positions count bytes. A search
// never reports a match that starts on the second byte of a double-byte character, and searches without
// regard to case fold the ASCII letters only. These helpers are the one place that knows those rules;
// no other folder re-implements them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::common {

inline constexpr std::size_t npos = std::string::npos;

// True for a byte that opens a double-byte GBK character (0x81 to 0xFE).
constexpr bool is_lead_byte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// True when every byte belongs to a character of code page 936: ASCII, 0x80 (the euro sign), or a lead
// byte followed by a trail byte (0x40 to 0xFE, not 0x7F). False for a lone 0xFF, a lead byte at the end or
// one followed by anything else.
bool is_well_formed_gbk(std::string_view text);

// True for a byte that can close a double-byte GBK character (0x40 to 0x7E, 0x80 to 0xFE). The text
// helpers here pair a lead byte with whatever follows it; the conversion to Unicode (encoding.h) does so
// only with such a byte and reads any other as a character of its own.
constexpr bool is_trail_byte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Returns the position of the first occurrence of `needle` in `text` at or after `from`, or npos.
// Candidate positions step over double-byte characters, starting from the beginning of `text` (so a
// `from` that lands on a trailing byte moves on to the next character start). An empty needle is found
// at `from` when `from` <= size. Finding where the characters start costs a walk from byte 0 to `from`;
// a loop over many matches uses find_text_from_char_start instead.
std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from = 0,
                      bool ignore_case = false);

// Like find_text, for a `from` that is known to be a character start (0, a position these functions
// returned, or one that next_char_start gave): no walk from byte 0, so a left-to-right loop of searches
// costs one pass over the text.
std::size_t find_text_from_char_start(std::string_view text, std::string_view needle, std::size_t from,
                                      bool ignore_case = false);

// The first character start at or after `target`, walking from `start`, which must be a character start
// at or before `target`.
std::size_t next_char_start(std::string_view text, std::size_t start, std::size_t target);

// Like find_text, without regard to ASCII case: an ASCII letter folds only where it is a whole character,
// never where it is the second byte of a double-byte character (81 61 and 81 41 are different texts).
inline std::size_t find_text_nocase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    return find_text(text, needle, from, true);
}

// Position of the last occurrence of `needle` that starts on a character boundary, or npos. One pass.
std::size_t find_last_text(std::string_view text, std::string_view needle, bool ignore_case = false);

inline bool contains_text(std::string_view text, std::string_view needle, bool ignore_case = false) {
    return find_text(text, needle, 0, ignore_case) != npos;
}

// Replaces every occurrence of `from` by `to`, left to right without overlap; `to` is used literally.
// An empty `from` leaves the text unchanged. One pass over the text.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to,
                        bool ignore_case = false);

// How many places replace_all(text, from, ...) would replace. 0 for an empty `from`.
std::size_t count_text(std::string_view text, std::string_view from, bool ignore_case = false);

// One text to replace and what replaces it, for replace_listed.
struct TextReplacement {
    std::string from;
    std::string to;
};

// Where replace_listed replaced: the position in the source text and the index in the list.
struct ReplacementMade {
    std::size_t position = 0;
    std::size_t index = 0;
};

// Replaces several texts in one left-to-right scan. At each character start the `from` texts that match
// there compete and the one listed first wins, whatever its length; its `to` is used literally (never
// searched again) and the scan goes on at the first character start at or after the match's end. Matching
// follows replace_all (character starts only; with ignore_case ASCII letters fold where they are whole
// characters). Empty `from` texts are ignored. When `made` is given, every replacement is appended to it
// in text order. Cost: one pass over the text plus, at each position, a walk as long as the text agrees
// there with the start of some `from` (a binary search per byte), so texts that share a start only with
// short parts of the text stay about linear.
std::string replace_listed(std::string_view text, std::span<const TextReplacement> replacements,
                           bool ignore_case = false, std::vector<ReplacementMade>* made = nullptr);

// Removes every occurrence of `needle`.
inline std::string remove_all(std::string_view text, std::string_view needle, bool ignore_case = false) {
    return replace_all(text, needle, {}, ignore_case);
}

// ASCII-only case mapping; both bytes of a double-byte character are left alone. equals_nocase compares
// by the same rule as find_text_nocase.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool equals_nocase(std::string_view a, std::string_view b);

// True for the whitespace bytes of the text rules: space, tab, CR and LF.
constexpr bool is_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Removes half-width blanks (0x20) and full-width blanks (A1 A1) from both ends.
std::string trim_blanks(std::string_view text);
// Removes spaces, tabs, CR and LF from both ends.
std::string trim_whitespace(std::string_view text);
// True when the text holds only spaces, tabs, CR and LF (or nothing).
bool is_blank(std::string_view text);

// The text between two markers: finds `front` without regard to case, takes the rest after it, finds
// `back` in that rest (again without regard to case) and returns what stands before it, untrimmed.
// In both markers the placeholder "#引号" stands for one double-quote character. Empty when either
// marker is missing.
std::string text_between(std::string_view text, std::string_view front, std::string_view back);

// Page bytes become text by replacing every zero byte with a blank.
std::string zeros_to_blanks(std::string_view bytes);
// The text up to (not including) the first zero byte.
std::string_view up_to_first_zero(std::string_view bytes);

// Splits at every occurrence of `separator` (character-aware); keeps empty pieces. One pass.
std::vector<std::string> split_text(std::string_view text, std::string_view separator);

// One line of a text: the bytes without the line end, and where the line lies in the text.
struct TextLine {
    std::string_view text;  // without its line end
    std::size_t begin = 0;  // offset of the line in the text
    std::size_t end = 0;    // offset just past its line end
};

// Splits into lines; a line ends with CR LF, LF or a lone CR, and the last line needs no line end. (LF and
// CR never occur inside a double-byte character, so a byte split is safe.)
std::vector<TextLine> split_lines(std::string_view text);

// Reads a leading decimal integer: leading blanks (spaces, tabs, CR, LF) are skipped, then an optional
// sign, then digits; text without a leading number yields 0. Saturates instead of overflowing.
std::int64_t text_to_int(std::string_view text);

}  // namespace quorvane::common
