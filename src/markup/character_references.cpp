/*
 * Converts UTF-8 text to GBK, writing each character GBK cannot hold as an HTML reference: its
 * HTML 4 name when it has one, otherwise its decimal number. append_gbk_with_references splits the
 * input into ASCII runs, which are copied as they are, and non-ASCII runs. Each non-ASCII run is
 * decoded code point by code point; its encodable stretches are converted in one call and the rest
 * are written by append_reference. A run with ill-formed UTF-8 switches, from its first unwritten
 * character on, to a path through UTF-16 and ICU. html4_entity_name supplies the names from two
 * tables.
 */
#include "markup/character_references.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "common/encoding.h"

namespace quorvane::markup {
namespace {

// U+00A0 to U+00FF, in order.
constexpr std::string_view kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
// One name for each code point from 0xA0 to 0xFF, so the lookup can index by offset.
static_assert(std::size(kLatin1Names) == 96);

struct NamedReference {
    char32_t code_point;
    std::string_view name;
};

// The other HTML 4 references, sorted by code point (the ASCII four never need one).
constexpr NamedReference kOtherNames[] = {
    {338, "OElig"},   {339, "oelig"},    {352, "Scaron"},   {353, "scaron"},  {376, "Yuml"},
    {402, "fnof"},    {710, "circ"},     {732, "tilde"},    {913, "Alpha"},   {914, "Beta"},
    {915, "Gamma"},   {916, "Delta"},    {917, "Epsilon"},  {918, "Zeta"},    {919, "Eta"},
    {920, "Theta"},   {921, "Iota"},     {922, "Kappa"},    {923, "Lambda"},  {924, "Mu"},
    {925, "Nu"},      {926, "Xi"},       {927, "Omicron"},  {928, "Pi"},      {929, "Rho"},
    {931, "Sigma"},   {932, "Tau"},      {933, "Upsilon"},  {934, "Phi"},     {935, "Chi"},
    {936, "Psi"},     {937, "Omega"},    {945, "alpha"},    {946, "beta"},    {947, "gamma"},
    {948, "delta"},   {949, "epsilon"},  {950, "zeta"},     {951, "eta"},     {952, "theta"},
    {953, "iota"},    {954, "kappa"},    {955, "lambda"},   {956, "mu"},      {957, "nu"},
    {958, "xi"},      {959, "omicron"},  {960, "pi"},       {961, "rho"},     {962, "sigmaf"},
    {963, "sigma"},   {964, "tau"},      {965, "upsilon"},  {966, "phi"},     {967, "chi"},
    {968, "psi"},     {969, "omega"},    {977, "thetasym"}, {978, "upsih"},   {982, "piv"},
    {8194, "ensp"},   {8195, "emsp"},    {8201, "thinsp"},  {8204, "zwnj"},   {8205, "zwj"},
    {8206, "lrm"},    {8207, "rlm"},     {8211, "ndash"},   {8212, "mdash"},  {8216, "lsquo"},
    {8217, "rsquo"},  {8218, "sbquo"},   {8220, "ldquo"},   {8221, "rdquo"},  {8222, "bdquo"},
    {8224, "dagger"}, {8225, "Dagger"},  {8226, "bull"},    {8230, "hellip"}, {8240, "permil"},
    {8242, "prime"},  {8243, "Prime"},   {8249, "lsaquo"},  {8250, "rsaquo"}, {8254, "oline"},
    {8260, "frasl"},  {8364, "euro"},    {8465, "image"},   {8472, "weierp"}, {8476, "real"},
    {8482, "trade"},  {8501, "alefsym"}, {8592, "larr"},    {8593, "uarr"},   {8594, "rarr"},
    {8595, "darr"},   {8596, "harr"},    {8629, "crarr"},   {8656, "lArr"},   {8657, "uArr"},
    {8658, "rArr"},   {8659, "dArr"},    {8660, "hArr"},    {8704, "forall"}, {8706, "part"},
    {8707, "exist"},  {8709, "empty"},   {8711, "nabla"},   {8712, "isin"},   {8713, "notin"},
    {8715, "ni"},     {8719, "prod"},    {8721, "sum"},     {8722, "minus"},  {8727, "lowast"},
    {8730, "radic"},  {8733, "prop"},    {8734, "infin"},   {8736, "ang"},    {8743, "and"},
    {8744, "or"},     {8745, "cap"},     {8746, "cup"},     {8747, "int"},    {8756, "there4"},
    {8764, "sim"},    {8773, "cong"},    {8776, "asymp"},   {8800, "ne"},     {8801, "equiv"},
    {8804, "le"},     {8805, "ge"},      {8834, "sub"},     {8835, "sup"},    {8836, "nsub"},
    {8838, "sube"},   {8839, "supe"},    {8853, "oplus"},   {8855, "otimes"}, {8869, "perp"},
    {8901, "sdot"},   {8968, "lceil"},   {8969, "rceil"},   {8970, "lfloor"}, {8971, "rfloor"},
    {9001, "lang"},   {9002, "rang"},    {9674, "loz"},     {9824, "spades"}, {9827, "clubs"},
    {9829, "hearts"}, {9830, "diams"},
};
// Together with the four ASCII names the tables hold the 252 named references of HTML 4, so a
// dropped or extra row fails the build.
static_assert(std::size(kLatin1Names) + std::size(kOtherNames) + 4 == 252);
// html4_entity_name searches kOtherNames by binary search, which needs this order.
static_assert(std::is_sorted(std::begin(kOtherNames), std::end(kOtherNames),
                             [](const NamedReference& a, const NamedReference& b) {
                                 return a.code_point < b.code_point;
                             }));

// Example: 0x20AC gives &euro;, and 0x1F600, which has no name, gives &#128512;.
void append_reference(std::string& out, char32_t code_point) {
    const std::string_view name = html4_entity_name(code_point);
    out += '&';
    if (name.empty()) {
        out += '#';
        out += std::to_string(static_cast<std::uint32_t>(code_point));
    } else {
        out += name;
    }
    out += ';';
}

// The next code point of well-formed UTF-8 at `at` (advanced past it); nothing for an ill-formed sequence.
std::optional<char32_t> next_code_point(std::string_view utf8, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    // Lead bytes 80 to C1 and F5 to FF are refused: C0 and C1 could only start overlong forms, F5
    // and up only values above 0x10FFFF, and the rest are continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut short by the end of the text is ill-formed; at is not moved on any failure.
    if (utf8.size() - at < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Example: E4 B8 AD starts from 4, then (4 << 6) | 0x38 = 0x138, then (0x138 << 6) | 0x2D
        // = 0x4E2D.
        code_point = (code_point << 6) | (byte(at + i) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above 0x10FFFF and
    // surrogates.
    if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return code_point;
}

// Through UTF-16 and ICU, for a run that is not well-formed UTF-8 (ICU decides what its bytes become).
void append_through_utf16(std::string& out, std::string_view utf8) {
    const std::u16string text = common::utf8_to_utf16(utf8);
    // Runs of characters that GBK can hold are converted in one call; the others are written as references.
    std::size_t run_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code_point = text[i];
        std::size_t units = 1;
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (code_point >= 0xD800 && code_point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        // ASCII and encodable characters only extend the current run; nothing is written until a
        // character needs a reference or the text ends.
        if (code_point < 0x80 || common::gbk_can_encode(code_point)) {
            i += units;
            continue;
        }
        out += common::utf16_to_gbk(std::u16string_view(text).substr(run_start, i - run_start));
        append_reference(out, code_point);
        i += units;
        run_start = i;
    }
    out += common::utf16_to_gbk(std::u16string_view(text).substr(run_start));
}

// A run of non-ASCII bytes: characters GBK holds through the core's table-driven conversion (the same bytes
// ICU writes), the others as references.
void append_non_ascii_run(std::string& out, std::string_view run) {
    std::size_t convertible = 0;  // start of the characters not yet written
    std::size_t at = 0;
    while (at < run.size()) {
        const std::size_t start = at;
        const std::optional<char32_t> code_point = next_code_point(run, at);
        if (!code_point) {
            // From the first unwritten character on, the rest of the run, including valid
            // characters before the bad bytes, goes through the UTF-16 path; nothing already
            // written is redone.
            append_through_utf16(out, run.substr(convertible));
            return;
        }
        if (!common::gbk_can_encode(*code_point)) {
            // Encodable characters since convertible are flushed in one conversion before the
            // reference, so the output keeps the input order.
            out += common::utf8_to_gbk(run.substr(convertible, start - convertible));
            append_reference(out, *code_point);
            convertible = at;
        }
    }
    out += common::utf8_to_gbk(run.substr(convertible));
}

}  // namespace

std::string_view html4_entity_name(char32_t code_point) {
    if (code_point >= 0xA0 && code_point <= 0xFF) {
        // Example: 0xE9 - 0xA0 = 73, the index of eacute.
        return kLatin1Names[code_point - 0xA0];
    }
    switch (code_point) {
        // These four names can be returned here, though the conversion itself copies ASCII bytes
        // unchanged.
        case U'"':
            return "quot";
        case U'&':
            return "amp";
        case U'<':
            return "lt";
        case U'>':
            return "gt";
        default:
            break;
    }
    // Binary search by code point; anything unnamed, such as 0x4E2D, gets the empty name.
    const auto* found =
        std::lower_bound(std::begin(kOtherNames), std::end(kOtherNames), code_point,
                         [](const NamedReference& entry, char32_t cp) { return entry.code_point < cp; });
    if (found != std::end(kOtherNames) && found->code_point == code_point) {
        return found->name;
    }
    return {};
}

std::string utf8_to_gbk_with_references(std::string_view utf8) {
    std::string out;
    // The input size is only a first guess, because references can make the output longer.
    out.reserve(utf8.size());
    append_gbk_with_references(out, utf8);
    return out;
}

void append_gbk_with_references(std::string& out, std::string_view utf8) {
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    while (p < end) {
        const char* const ascii = p;
        while (p < end && is_ascii(*p)) {
            ++p;
        }
        // ASCII bytes, & and < among them, are copied unchanged rather than written as references.
        out.append(ascii, p);
        // A run of other bytes ends at the next ASCII byte, where UTF-8 always starts afresh, so the runs
        // convert independently.
        const char* const run = p;
        while (p < end && !is_ascii(*p)) {
            ++p;
        }
        // Example: E4 41 gives the one-byte run E4, which next_code_point finds cut short, so it
        // takes the UTF-16 path, and 41 is then copied as A.
        if (p != run) {
            append_non_ascii_run(out, std::string_view(run, static_cast<std::size_t>(p - run)));
        }
    }
}

}  // namespace quorvane::markup
