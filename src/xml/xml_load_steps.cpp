/*
 * Prepares an XML text for loading. declared_encoding and converts_from_utf8 decide from the
 * declaration whether the bytes are converted from UTF-8. draw_marker, protect_cdata and
 * restore_cdata hide CDATA sections behind placeholders (marker, comma, 1-based section number,
 * period) and give them back. The marker is drawn against the same document and must reach
 * restore_cdata unchanged; the recorded sections are views into that document, which must outlive
 * them.
 */
#include "xml/xml_load_steps.h"

#include <chrono>
#include <cstring>
#include <random>

#include "common/gbk_text.h"

namespace quorvane::xml {
namespace {

constexpr std::string_view kCdataOpener = "<![CDATA[";
constexpr std::string_view kCdataCloser = "]]>";
// draw_marker tries at most 100 markers of '@' plus five letters before giving up with an empty
// string.
constexpr int kMarkerDraws = 100;
constexpr int kMarkerLetters = 5;

// Position of `needle` in `haystack` at or after `from`, or npos. Candidates are found by the needle's
// byte at `anchor`, which the caller picks among the rare ones ("!" rather than "<" for a CDATA opener).
std::size_t find_bytes(std::string_view haystack, std::string_view needle, std::size_t from,
                       std::size_t anchor = 0) {
    const char* const begin = haystack.data();
    const char* const end = begin + haystack.size();
    // This check also keeps last_start from underflowing. Example: a 10-byte haystack, a 3-byte
    // needle and from 8 leave only 2 bytes, so the answer is npos.
    if (from > haystack.size() || needle.size() > haystack.size() - from) {
        return std::string_view::npos;
    }
    const char* const last_start = end - needle.size();
    for (const char* scan = begin + from + anchor;;) {
        const void* hit =
            std::memchr(scan, needle[anchor], static_cast<std::size_t>(last_start + anchor + 1 - scan));
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        // Backs up from the anchor byte to the candidate's start, which is at least `from` because
        // the scan began at from + anchor.
        const char* start = static_cast<const char*>(hit) - anchor;
        if (std::memcmp(start, needle.data(), needle.size()) == 0) {
            return static_cast<std::size_t>(start - begin);
        }
        scan = static_cast<const char*>(hit) + 1;
        if (scan > last_start + anchor) {
            return std::string_view::npos;
        }
    }
}

char ascii_lower_byte(char byte) {
    // Only A to Z change, so the bytes of multi-byte UTF-8 or GBK characters pass through as they
    // are.
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// First position of an ASCII word in the bytes, without regard to ASCII case; npos when absent. The
// document may still be UTF-8 here, so this is a plain byte search.
std::size_t find_word_nocase(std::string_view bytes, std::string_view lower_word) {
    if (lower_word.size() > bytes.size()) {
        return std::string_view::npos;
    }
    const std::size_t last = bytes.size() - lower_word.size();
    for (std::size_t pos = 0; pos <= last; ++pos) {
        if (ascii_lower_byte(bytes[pos]) != lower_word[0]) {
            continue;
        }
        std::size_t matched = 1;
        while (matched < lower_word.size() && ascii_lower_byte(bytes[pos + matched]) == lower_word[matched]) {
            ++matched;
        }
        if (matched == lower_word.size()) {
            return pos;
        }
    }
    return std::string_view::npos;
}

// The letters of a marker come from a generator seeded from the clock at each draw sequence, unless a
// source is given.
class MarkerLetters {
  public:
    explicit MarkerLetters(const LetterSource& source) : source_(source) {
        if (!source_) {
            // Seeded only when no source is given; a source answers every letter itself.
            generator_.seed(static_cast<std::uint_fast32_t>(
                std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        }
    }
    char next() {
        const std::uint32_t value = source_ ? source_() : static_cast<std::uint32_t>(letter_(generator_));
        // A source may return any 32-bit value, so the remainder keeps the letter within A to Z;
        // the distribution already gives 0 to 25.
        return static_cast<char>('A' + value % 26);
    }

  private:
    // Held by reference: the LetterSource passed in must outlive this object, as it does inside
    // draw_marker.
    const LetterSource& source_;
    std::minstd_rand generator_;
    std::uniform_int_distribution<int> letter_{0, 25};
};

}  // namespace

std::optional<std::string> declared_encoding(std::string_view document) {
    constexpr std::string_view kWord = "encoding";
    const std::size_t word = find_word_nocase(document, kWord);
    // Without the word, the value starts where it would for a word found one byte before the document.
    const std::size_t start = word == std::string_view::npos ? 6 : word + kWord.size();
    // Example without the word: in <?xml version="1.0"?> the value runs from byte 6 to "?>" and
    // reads "version1.0" after the steps below. A document shorter than the start gives nothing.
    if (start > document.size()) {
        return std::nullopt;
    }
    const std::size_t end = document.find("?>", start);
    // Without a closing "?>" there is no value; a blank value gives "" instead of nothing.
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string value;
    // Example: encoding="UTF-8"?> keeps UTF-8 once the '=' and '"' bytes are dropped, lowered to
    // "utf-8".
    for (char byte : document.substr(start, end - start)) {
        if (byte != '=' && byte != '"') {
            value.push_back(ascii_lower_byte(byte));
        }
    }
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

bool converts_from_utf8(std::string_view document, bool force_utf8) {
    const std::optional<std::string> declared = declared_encoding(document);
    // A gb2312 declaration, in any ASCII case, wins over force_utf8; otherwise conversion needs
    // force_utf8 or a declared utf-8. Example: "GBK" without force_utf8 gives false.
    if (declared && *declared == "gb2312") {
        return false;
    }
    return force_utf8 || (declared && *declared == "utf-8");
}

std::string draw_marker(std::string_view document, const LetterSource& letters) {
    // Built once per call, so the clock seeds one sequence for all the draws.
    MarkerLetters source(letters);
    std::string marker(1 + kMarkerLetters, '@');
    for (int draw = 0; draw < kMarkerDraws; ++draw) {
        for (int letter = 1; letter <= kMarkerLetters; ++letter) {
            marker[static_cast<std::size_t>(letter)] = source.next();
        }
        if (find_bytes(document, marker, 0) == std::string_view::npos) {
            return marker;
        }
    }
    return {};
}

bool protect_cdata(std::string_view document, std::string_view marker, ProtectedDocument& out) {
    out.text.clear();
    out.sections.clear();
    out.placeholders.clear();
    std::size_t opener = find_bytes(document, kCdataOpener, 0, 1);
    if (opener == std::string_view::npos) {
        // With no CDATA the result is true with text, sections and placeholders all empty, not a
        // copy of the document.
        return true;
    }
    out.text.reserve(document.size());
    std::size_t copied = 0;
    while (opener != std::string_view::npos) {
        const std::size_t content = opener + kCdataOpener.size();
        // Searching from the content start lets an empty section "<![CDATA[]]>" close at once.
        const std::size_t closer = find_bytes(document, kCdataCloser, content);
        if (closer == std::string_view::npos) {
            out.text.clear();
            out.sections.clear();
            out.placeholders.clear();
            return false;
        }
        out.sections.push_back(document.substr(content, closer - content));
        out.text.append(document.substr(copied, opener - copied));
        // Example: <a><![CDATA[x<y]]></a> with marker @ABCDE gives text <a>@ABCDE,1.</a>, sections
        // {x<y} and placeholders {3}.
        out.placeholders.push_back(out.text.size());
        out.text.append(marker);
        out.text.push_back(',');
        out.text.append(std::to_string(out.sections.size()));
        out.text.push_back('.');
        copied = closer + kCdataCloser.size();
        // The placeholder holds no "<", so the next section can only start after this one's "]]>".
        opener = find_bytes(document, kCdataOpener, copied, 1);
    }
    out.text.append(document.substr(copied));
    return true;
}

std::string_view restore_cdata(std::string_view text, std::string_view marker,
                               const std::vector<std::string_view>& sections) {
    if (marker.empty() || sections.empty()) {
        return text;
    }
    // Only the first marker in the text counts, and the result is that section alone, whatever
    // surrounds the placeholder.
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        return text;
    }
    std::string_view number = text.substr(at + marker.size());
    if (!number.empty() && number.front() == ',') {
        number.remove_prefix(1);
    }
    number = number.substr(0, number.find('.'));
    const std::int64_t index = common::text_to_int(number);
    // A number outside 1 to the section count returns the text unchanged; "@ABCDE,2." with two
    // sections gives sections[1].
    if (index < 1 || index > static_cast<std::int64_t>(sections.size())) {
        return text;
    }
    return sections[static_cast<std::size_t>(index) - 1];
}

}  // namespace quorvane::xml
