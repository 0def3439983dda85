/*
 * Text routines for GBK byte strings, where the second byte of a double-byte character can look
 * like an ASCII byte. Every search, fold and split walks character starts so that a match never
 * begins on a trailing byte and a letter inside a double-byte character is never folded.
 * char_length and next_char_start define those boundaries. find_text_from_char_start is the search
 * that find, replace, count and split build on, and its callers must pass it a character start.
 * replace_listed scans once for many keys, using a sorted key list narrowed byte by byte.
 */
#include "common/gbk_text.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/gbk_literal.h"

namespace quorvane::common {
namespace {

// Only 'A' to 'Z' change; callers decide first whether the byte is a whole character.
constexpr char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the character that starts at `pos`: 2 for a lead byte followed by another byte, else 1.
std::size_t char_length(std::string_view text, std::size_t pos) {
    // A lead byte that is the last byte counts as one character, so a walk never steps past
    // text.size().
    return (is_lead_byte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// True when `needle` matches `text` at `pos` without regard to ASCII case. `pos` is a character start of
// `text`; an ASCII letter folds only where it is a whole character in both texts, never where it is the
// second byte of a double-byte character.
bool matches_nocase_at(std::string_view text, std::size_t pos, std::string_view needle) {
    // Each flag says whether the byte about to be compared is the second byte of a character in
    // its own text; it is set from the previous byte, and a trailing byte never marks the next
    // one. Caller must keep pos + needle.size() <= text.size(); nothing here checks it.
    bool text_trailing = false;
    bool needle_trailing = false;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const char t = text[pos + i];
        const char n = needle[i];
        // Equal bytes always match; different bytes match by folding only when neither is
        // trailing, so a character ending in 'A' does not match one ending in 'a'.
        if (t != n && (text_trailing || needle_trailing || fold(t) != fold(n))) {
            return false;
        }
        text_trailing =
            !text_trailing && is_lead_byte(static_cast<unsigned char>(t)) && pos + i + 1 < text.size();
        needle_trailing =
            !needle_trailing && is_lead_byte(static_cast<unsigned char>(n)) && i + 1 < needle.size();
    }
    return true;
}

}  // namespace

// `start` must be a character start; the result is the first start at or past `target`, which is
// target + 1 when target is a trailing byte.
std::size_t next_char_start(std::string_view text, std::size_t start, std::size_t target) {
    while (start < target) {
        start += char_length(text, start);
    }
    return start;
}

std::size_t find_text_from_char_start(std::string_view text, std::string_view needle, std::size_t from,
                                      bool ignore_case) {
    if (from > text.size()) {
        return npos;
    }
    // An empty needle matches at `from`, even when `from` equals text.size().
    if (needle.empty()) {
        return from;
    }
    if (needle.size() > text.size()) {
        return npos;
    }
    const std::size_t last_start = text.size() - needle.size();
    std::size_t pos = from;
    if (!ignore_case) {
        while (pos <= last_start) {
            // Byte search, then check that the hit is a character start; a hit on a trailing byte resumes
            // at the character after it. Each byte is walked at most once.
            const std::size_t hit = text.find(needle, pos);
            if (hit == std::string_view::npos) {
                return npos;
            }
            // Example: a hit on the second byte of a character that begins at hit - 1 walks pos to
            // hit + 1, and the search resumes there.
            pos = next_char_start(text, pos, hit);
            if (pos == hit) {
                return hit;
            }
        }
        return npos;
    }
    // The case-insensitive path tries each character start in turn; last_start keeps
    // matches_nocase_at inside the text.
    while (pos <= last_start) {
        if (matches_nocase_at(text, pos, needle)) {
            return pos;
        }
        pos += char_length(text, pos);
    }
    return npos;
}

// Unlike find_text_from_char_start, `from` may be any byte offset.
std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from, bool ignore_case) {
    if (from > text.size()) {
        return npos;
    }
    // Walk character starts up to `from` so that a search never begins on a trailing byte.
    return find_text_from_char_start(text, needle, next_char_start(text, 0, from), ignore_case);
}

// Each search restarts one character after the last hit, so overlapping hits are seen: "aaa" with
// "aa" finds 0, then 1, and returns 1. An empty needle matches at every start and finally at
// text.size(), where the size check stops before char_length reads past the end.
std::size_t find_last_text(std::string_view text, std::string_view needle, bool ignore_case) {
    std::size_t last = npos;
    std::size_t pos = find_text_from_char_start(text, needle, 0, ignore_case);
    while (pos != npos) {
        last = pos;
        if (pos >= text.size()) {
            break;
        }
        pos = find_text_from_char_start(text, needle, pos + char_length(text, pos), ignore_case);
    }
    return last;
}

// Matches are replaced left to right without overlap; an empty `from` returns the text unchanged.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to, bool ignore_case) {
    if (from.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t pos = find_text_from_char_start(text, from, 0, ignore_case);
    while (pos != npos) {
        result.append(text.substr(copied, pos - copied));
        result.append(to);
        copied = pos + from.size();
        // The next search starts at the first character start at or after the match's end.
        pos = find_text_from_char_start(text, from, next_char_start(text, pos, copied), ignore_case);
    }
    result.append(text.substr(copied));
    return result;
}

// Counts the same non-overlapping matches replace_all would replace: "aaaa" with "aa" gives 2; an
// empty `from` gives 0.
std::size_t count_text(std::string_view text, std::string_view from, bool ignore_case) {
    if (from.empty()) {
        return 0;
    }
    std::size_t count = 0;
    for (std::size_t pos = find_text_from_char_start(text, from, 0, ignore_case); pos != npos;
         pos = find_text_from_char_start(text, from, next_char_start(text, pos, pos + from.size()),
                                         ignore_case)) {
        ++count;
    }
    return count;
}

// At each character start, the key listed first among all that match there wins, not the longest.
// With ("ab", "a") on "abc" "ab" wins; with ("a", "ab") "a" wins. Scanning resumes after the
// winning match.
std::string replace_listed(std::string_view text, std::span<const TextReplacement> replacements,
                           bool ignore_case, std::vector<ReplacementMade>* made) {
    // The `from` texts as folded keys, sorted; of keys that fold alike only the one listed first is kept.
    struct Key {
        std::string text;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(replacements.size());
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        if (!replacements[i].from.empty()) {
            // Keys are folded with ascii_lower, which skips trailing bytes just as key_byte does
            // for the text.
            keys.push_back({ignore_case ? ascii_lower(replacements[i].from) : replacements[i].from, i});
        }
    }
    // Ties are broken by index, so std::unique below keeps the lowest index of each key that folds
    // alike.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.text != b.text ? a.text < b.text : a.index < b.index;
    });
    keys.erase(
        std::unique(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.text == b.text; }),
        keys.end());
    // The keys beginning with each byte: a range of `keys`.
    std::array<std::pair<std::size_t, std::size_t>, 256> by_first{};
    // Sorting makes keys with one first byte contiguous; a pair {0, 0} means no key starts with
    // that byte.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        auto& range = by_first[static_cast<unsigned char>(keys[k].text[0])];
        if (range.first == range.second) {
            range.first = k;
        }
        range.second = k + 1;
    }
    // The byte of `text` at `pos` as the keys hold it: folded unless it is the second byte of a character.
    const auto key_byte = [&](std::size_t pos, bool trailing) {
        return static_cast<unsigned char>(ignore_case && !trailing ? fold(text[pos]) : text[pos]);
    };

    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto [lo, hi] = by_first[key_byte(pos, false)];
        std::size_t winner = npos;  // index into `keys`
        // Invariant: keys[lo, hi) agree with the text over `depth` bytes from pos; the one among them that
        // is exactly `depth` bytes long (at most one, sorted first) matches here.
        bool trailing = false;
        for (std::size_t depth = 1; lo < hi; ++depth) {
            // Whether byte pos + depth is trailing, worked out from the byte before it.
            trailing = !trailing && is_lead_byte(static_cast<unsigned char>(text[pos + depth - 1])) &&
                       pos + depth < text.size();
            // A key exactly `depth` bytes long sorts before its longer extensions, so it sits at
            // lo; stepping past it lets the others be read at text[depth].
            if (keys[lo].text.size() == depth) {
                if (winner == npos || keys[lo].index < keys[winner].index) {
                    winner = lo;
                }
                ++lo;
            }
            // Stops when no key is left to extend or the text runs out.
            if (lo == hi || pos + depth >= text.size()) {
                break;
            }
            const char byte = static_cast<char>(key_byte(pos + depth, trailing));
            const auto at_depth = [depth](const Key& key) { return key.text[depth]; };
            // std::string orders chars as unsigned bytes, so the keys in [lo, hi) are sorted by
            // their byte at `depth`; these two searches narrow to those equal to the text's byte.
            const auto first = std::partition_point(
                keys.begin() + static_cast<std::ptrdiff_t>(lo),
                keys.begin() + static_cast<std::ptrdiff_t>(hi), [&](const Key& key) {
                    return static_cast<unsigned char>(at_depth(key)) < static_cast<unsigned char>(byte);
                });
            const auto last = std::partition_point(first, keys.begin() + static_cast<std::ptrdiff_t>(hi),
                                                   [&](const Key& key) { return at_depth(key) == byte; });
            lo = static_cast<std::size_t>(first - keys.begin());
            hi = static_cast<std::size_t>(last - keys.begin());
        }
        if (winner == npos) {
            // No key matched: skip the whole character so that the next try is again at a
            // character start.
            pos += char_length(text, pos);
            continue;
        }
        const std::size_t index = keys[winner].index;
        result.append(text.substr(copied, pos - copied));
        result.append(replacements[index].to);
        if (made != nullptr) {
            // Records the match's byte offset in the original text and its index into
            // `replacements`.
            made->push_back({pos, index});
        }
        copied = pos + keys[winner].text.size();
        // A key can end on a lead byte of the text; resuming at the next character start skips
        // that byte's partner.
        pos = next_char_start(text, pos, copied);
    }
    result.append(text.substr(copied));
    return result;
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    // Only bytes at character starts are folded; trailing bytes stay as they are.
    for (std::size_t i = 0; i < result.size(); i += char_length(result, i)) {
        result[i] = fold(result[i]);
    }
    return result;
}

std::string ascii_upper(std::string_view text) {
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); i += char_length(result, i)) {
        char& c = result[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    // Equal sizes are what keep matches_nocase_at within `a`.
    return a.size() == b.size() && matches_nocase_at(a, 0, b);
}

std::string trim_blanks(std::string_view text) {
    constexpr std::string_view kFullWidthBlank = "\xA1\xA1";
    std::size_t begin = 0;
    std::size_t end = text.size();
    // `begin` only ever moves by whole characters, so a blank found at the front is always a whole
    // character.
    for (;;) {
        if (begin < end && text[begin] == ' ') {
            ++begin;
        } else if (end - begin >= 2 && text.substr(begin, 2) == kFullWidthBlank) {
            begin += 2;
        } else {
            break;
        }
    }
    for (;;) {
        if (end > begin && text[end - 1] == ' ') {
            --end;
        } else if (end - begin >= 2 && text.substr(end - 2, 2) == kFullWidthBlank &&
                   find_text(text.substr(begin, end - begin), kFullWidthBlank, end - begin - 2) ==
                       end - begin - 2) {
            // Only a full-width blank that is a whole character (not the tail of another one) counts.
            end -= 2;
        } else {
            break;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

// is_whitespace is tested byte by byte; full-width blanks are not trimmed here.
std::string trim_whitespace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_whitespace(text[begin])) {
        ++begin;
    }
    while (end > begin && is_whitespace(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

// Empty text counts as blank.
bool is_blank(std::string_view text) {
    for (char c : text) {
        if (!is_whitespace(c)) {
            return false;
        }
    }
    return true;
}

std::string text_between(std::string_view text, std::string_view front, std::string_view back) {
    using namespace literals;
    const std::string& placeholder = "#引号"_gbk;
    // Both markers have the placeholder replaced by a double quote; the search ignores ASCII case,
    // and the back marker is looked for only after the end of the front one. A missing marker
    // gives the same empty result as nothing lying between them.
    const std::string front_marker = replace_all(front, placeholder, "\"");
    const std::string back_marker = replace_all(back, placeholder, "\"");
    const std::size_t front_pos = find_text(text, front_marker, 0, true);
    if (front_pos == npos) {
        return {};
    }
    const std::string_view rest = text.substr(front_pos + front_marker.size());
    const std::size_t back_pos = find_text(rest, back_marker, 0, true);
    if (back_pos == npos) {
        return {};
    }
    return std::string(rest.substr(0, back_pos));
}

std::string zeros_to_blanks(std::string_view bytes) {
    std::string text(bytes);
    for (char& c : text) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return text;
}

std::string_view up_to_first_zero(std::string_view bytes) {
    const std::size_t zero = bytes.find('\0');
    // The result views the caller's bytes, so it must not outlive them.
    return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

// Case-sensitive and without overlap; there is always at least one piece: "a,,b" gives "a", "",
// "b", and "a," gives "a", "".
std::vector<std::string> split_text(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    std::size_t pos = find_text_from_char_start(text, separator, 0);
    while (pos != npos) {
        pieces.emplace_back(text.substr(start, pos - start));
        start = pos + separator.size();
        pos = find_text_from_char_start(text, separator, next_char_start(text, pos, start));
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

// Each line holds its text without terminator, its start and the next line's start; "\r\n" is one
// break, "\n\r" two. Example: "a\r\nb" gives ("a", 0, 3) and ("b", 3, 4). A final terminator adds
// no empty line, and empty text gives none.
std::vector<TextLine> split_lines(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t line_end = start;
        while (line_end < text.size() && text[line_end] != '\n' && text[line_end] != '\r') {
            ++line_end;
        }
        std::size_t next = line_end;
        if (next < text.size()) {
            next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        }
        lines.push_back({text.substr(start, line_end - start), start, next});
        start = next;
    }
    return lines;
}

// Skips leading whitespace, takes one sign, then digits up to the first non-digit; text without
// digits gives 0.
std::int64_t text_to_int(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && is_whitespace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        const int digit = text[pos] - '0';
        // value > (kMax - digit) / 10 holds exactly when value * 10 + digit would pass kMax, so
        // the test runs before the multiply. Once value is kMax it stays there:
        // "99999999999999999999" gives kMax, and a minus sign gives -kMax, never the type's
        // minimum.
        value = (value > (kMax - digit) / 10) ? kMax : value * 10 + digit;
        ++pos;
    }
    return negative ? -value : value;
}

// A byte that is neither 0xFF nor a lead byte passes as one character. A lead byte needs a
// following byte of at least 0x40, other than 0x7F and 0xFF.
bool is_well_formed_gbk(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == 0xFF) {
            return false;
        }
        if (is_lead_byte(byte)) {
            if (at + 1 >= text.size()) {
                return false;
            }
            const auto trail = static_cast<unsigned char>(text[++at]);
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace quorvane::common
