#include "common/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace quorvane::common {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct TransliteratorCloser {
    void operator()(UTransliterator* transliterator) const { utrans_close(transliterator); }
};
using TransliteratorPtr = std::unique_ptr<UTransliterator, TransliteratorCloser>;

// Writes "?" for every character the target code page lacks. ICU's own substitution callback drops the
// default-ignorable characters (U+FEFF, U+200B, U+00AD, ...) instead; here they become "?" like any other.
void substitute_every_character(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                                UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR) {
        return;  // reset, close and clone notifications
    }
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, error);
}

ConverterPtr open_converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The code page's default character for anything it cannot represent.
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), substitute_every_character, nullptr, nullptr, nullptr, &status);
    return converter;
}

// ICU converters keep state and are not thread-safe; each thread keeps its own set, opened on first use.
struct ThreadConverters {
    ConverterPtr utf8 = open_converter("UTF-8");
    ConverterPtr gbk = open_converter("windows-936");
    ConverterPtr big5 = open_converter("windows-950");
    ConverterPtr utf16le = open_converter("UTF-16LE");
};

ThreadConverters& converters() {
    thread_local ThreadConverters per_thread;
    return per_thread;
}

bool is_ascii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts between two code pages through ICU's pivot buffer. The output starts at `initial_size`
// bytes (zero-filled) and doubles whenever ICU runs out of room.
std::string convert(UConverter* target, UConverter* source, std::string_view input,
                    std::size_t initial_size) {
    if (input.empty() || target == nullptr || source == nullptr) {
        return {};
    }
    ucnv_reset(target);
    ucnv_reset(source);
    std::string output(initial_size, '\0');
    UErrorCode status = U_ZERO_ERROR;
    char* out = output.data();
    const char* in = input.data();
    UChar pivot[1024];
    UChar* pivot_source = pivot;
    UChar* pivot_target = pivot;
    for (;;) {
        status = U_ZERO_ERROR;
        ucnv_convertEx(target, source, &out, output.data() + output.size(), &in, input.data() + input.size(),
                       pivot, &pivot_source, &pivot_target, pivot + 1024, false, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            const std::size_t used = static_cast<std::size_t>(out - output.data());
            output.resize(output.size() * 2);
            out = output.data() + used;
            continue;
        }
        break;
    }
    output.resize(U_SUCCESS(status) ? static_cast<std::size_t>(out - output.data()) : 0);
    return output;
}

std::u16string to_utf16(UConverter* source, std::string_view input) {
    if (input.empty() || source == nullptr) {
        return {};
    }
    ucnv_reset(source);
    std::u16string output(input.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(source, output.data(), static_cast<int32_t>(output.size()), input.data(),
                                   static_cast<int32_t>(input.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        output.assign(static_cast<std::size_t>(length) + 1, u'\0');
        status = U_ZERO_ERROR;
        ucnv_reset(source);
        length = ucnv_toUChars(source, output.data(), static_cast<int32_t>(output.size()), input.data(),
                               static_cast<int32_t>(input.size()), &status);
    }
    if (U_FAILURE(status)) {
        return {};
    }
    output.resize(static_cast<std::size_t>(length));
    return output;
}

std::string from_utf16(UConverter* target, std::u16string_view input) {
    if (input.empty() || target == nullptr) {
        return {};
    }
    ucnv_reset(target);
    std::string output(input.size() * 2 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_fromUChars(target, output.data(), static_cast<int32_t>(output.size()), input.data(),
                                     static_cast<int32_t>(input.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        output.assign(static_cast<std::size_t>(length) + 1, '\0');
        status = U_ZERO_ERROR;
        ucnv_reset(target);
        length = ucnv_fromUChars(target, output.data(), static_cast<int32_t>(output.size()), input.data(),
                                 static_cast<int32_t>(input.size()), &status);
    }
    if (U_FAILURE(status)) {
        return {};
    }
    output.resize(static_cast<std::size_t>(length));
    return output;
}

// The GBK bytes the converter writes for every BMP code point from U+0080, so that the common case of
// the conversion is a table look-up instead of a trip through ICU per character. An entry below 0x100 is
// one byte ("?" for a character GBK lacks); above, the low byte is the lead byte and the high byte the
// trail byte (never 0), in the order they are written; 0 (the surrogates) means: leave it to ICU.
class GbkTable {
  public:
    GbkTable() : entries_(0x10000, 0) {
        // One conversion of every code point, each followed by a line feed: GBK's trail bytes start at
        // 0x40, so every line feed in the output ends one code point's bytes.
        std::string all;
        all.reserve(0x10000 * 4);
        for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                continue;
            }
            append_utf8(all, cp);
            all += '\n';
        }
        auto& c = converters();
        const std::string gbk = convert(c.gbk.get(), c.utf8.get(), all, all.size() + 16);
        std::size_t at = 0;
        for (char32_t cp = 0x80; cp <= 0xFFFF && at < gbk.size(); ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                continue;
            }
            const std::size_t end = gbk.find('\n', at);
            if (end == std::string::npos) {
                break;
            }
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(gbk[i]); };
            if (end - at == 1) {
                entries_[cp] = byte(at);
            } else if (end - at == 2) {
                entries_[cp] = static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
            }
            at = end + 1;
        }
    }

    std::uint16_t operator[](char32_t cp) const { return entries_[cp]; }

  private:
    static void append_utf8(std::string& out, char32_t cp) {
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }

    std::vector<std::uint16_t> entries_;
};

const GbkTable& gbk_table() {
    static const GbkTable table;
    return table;
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string utf8_to_gbk(std::string_view utf8) {
    std::string out;
    utf8_to_gbk(utf8, out);
    return out;
}

void utf8_to_gbk(std::string_view utf8, std::string& out) {
    if (is_ascii(utf8)) {
        out.assign(utf8);
        return;
    }
    const GbkTable& table = gbk_table();
    // GBK never takes more bytes than UTF-8 for the same text (and an invalid sequence becomes one "?"),
    // so the output fits in the input's size (and two bytes more, as a character is always written as two
    // bytes of which the second may be overwritten): no oversized buffer for a large document.
    out.resize(utf8.size() + 2);
    char* const buffer = out.data();
    const std::size_t capacity = out.size();
    {
        char* o = buffer;
        const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
        const auto* const end = p + utf8.size();
        while (p < end) {
            if (*p < 0x80) {
                const unsigned char* run = p++;
                for (std::uint64_t word; end - p >= 8; p += 8) {
                    std::memcpy(&word, p, 8);
                    if ((word & 0x8080808080808080ULL) != 0) {
                        break;
                    }
                }
                while (p < end && *p < 0x80) {
                    ++p;
                }
                std::memcpy(o, run, static_cast<std::size_t>(p - run));
                o += p - run;
                continue;
            }
            // Runs of three-byte characters (CJK text) without going back through the checks above.
            while (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && is_continuation(p[1]) && is_continuation(p[2])) {
                const char32_t cp3 =
                    static_cast<char32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
                const std::uint16_t gbk3 = cp3 >= 0x800 ? table[cp3] : 0;  // surrogates are 0 in the table
                if (gbk3 == 0) {
                    break;
                }
                std::memcpy(o, &gbk3, 2);
                o += gbk3 > 0xFF ? 2 : 1;
                p += 3;
            }
            if (p >= end || *p < 0x80) {
                continue;
            }
            char32_t cp = 0;
            std::size_t length = 0;
            if ((*p & 0xF0) == 0xE0 && end - p >= 3 && is_continuation(p[1]) && is_continuation(p[2])) {
                cp = static_cast<char32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
                length = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
            } else if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && is_continuation(p[1])) {
                cp = static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
                length = 2;
            }
            const std::uint16_t gbk = length != 0 ? table[cp] : 0;
            if (gbk != 0) {
                std::memcpy(o, &gbk, 2);  // little-endian: the lead byte first
                o += gbk > 0xFF ? 2 : 1;
                p += length;
                continue;
            }
            // Anything else (ill-formed bytes, characters beyond the BMP) goes through ICU up to the next
            // ASCII byte, which always starts afresh in UTF-8, so the result is what one conversion of the
            // whole text would give.
            const unsigned char* stop = p + 1;
            while (stop < end && *stop >= 0x80) {
                ++stop;
            }
            auto& c = converters();
            const std::string part = convert(
                c.gbk.get(), c.utf8.get(),
                std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p)),
                static_cast<std::size_t>(stop - p) + 16);
            // ICU writes one byte per ill-formed sequence and at most two per character: never more than
            // it was given.
            const std::size_t room = capacity - static_cast<std::size_t>(o - buffer);
            const std::size_t n = std::min(part.size(), room);
            std::memcpy(o, part.data(), n);
            o += n;
            p = stop;
        }
        out.resize(static_cast<std::size_t>(o - buffer));
    }
}

std::string gbk_to_utf8(std::string_view gbk) {
    if (is_ascii(gbk)) {
        return std::string(gbk);
    }
    auto& c = converters();
    return convert(c.utf8.get(), c.gbk.get(), gbk, gbk.size() * 2 + 16);
}

std::u16string gbk_to_utf16(std::string_view gbk) {
    return to_utf16(converters().gbk.get(), gbk);
}

std::string utf16_to_gbk(std::u16string_view utf16) {
    return from_utf16(converters().gbk.get(), utf16);
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    return to_utf16(converters().utf8.get(), utf8);
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    return from_utf16(converters().utf8.get(), utf16);
}

std::string gbk_to_utf16le_bytes(std::string_view gbk) {
    auto& c = converters();
    return convert(c.utf16le.get(), c.gbk.get(), gbk, gbk.size() * 2 + 16);
}

std::string big5_to_simplified_gbk(std::string_view big5) {
    std::u16string text = to_utf16(converters().big5.get(), big5);
    if (text.empty()) {
        return {};
    }
    thread_local TransliteratorPtr simplifier = [] {
        UErrorCode status = U_ZERO_ERROR;
        static const UChar kId[] = u"Traditional-Simplified";
        TransliteratorPtr t(utrans_openU(kId, -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    if (simplifier) {
        int32_t length = static_cast<int32_t>(text.size());
        int32_t limit = length;
        // Simplified forms are never longer than their traditional originals; leave room all the same.
        text.resize(text.size() * 2 + 16);
        UErrorCode status = U_ZERO_ERROR;
        utrans_transUChars(simplifier.get(), text.data(), &length, static_cast<int32_t>(text.size()), 0,
                           &limit, &status);
        if (U_SUCCESS(status)) {
            text.resize(static_cast<std::size_t>(length));
        } else {
            text.resize(static_cast<std::size_t>(limit));
        }
    }
    return utf16_to_gbk(text);
}

bool gbk_can_encode(char32_t code_point) {
    static const USet* const encodable = [] {
        USet* set = uset_openEmpty();
        ConverterPtr gbk = open_converter("windows-936");
        UErrorCode status = U_ZERO_ERROR;
        if (gbk) {
            ucnv_getUnicodeSet(gbk.get(), set, UCNV_ROUNDTRIP_SET, &status);
        }
        uset_freeze(set);
        return set;
    }();
    return uset_contains(encodable, static_cast<UChar32>(code_point)) != 0;
}

}  // namespace quorvane::common
