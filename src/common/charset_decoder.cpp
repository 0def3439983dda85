#include "common/charset_decoder.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>

#include "common/gbk_text.h"

namespace quorvane::common {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Labels whose meaning on the web differs from ICU's reading of the same name: the GB2312 labels mean
// GBK, and the Latin-1 labels mean windows-1252.
const char* converter_name(const std::string& label) {
    static constexpr std::pair<const char*, const char*> kAliases[] = {
        {"gbk", "windows-936"},         {"gb2312", "windows-936"},
        {"x-gbk", "windows-936"},       {"cp936", "windows-936"},
        {"ms936", "windows-936"},       {"windows-936", "windows-936"},
        {"csgb2312", "windows-936"},    {"chinese", "windows-936"},
        {"gb_2312", "windows-936"},     {"gb_2312-80", "windows-936"},
        {"iso-ir-58", "windows-936"},   {"csiso58gb231280", "windows-936"},
        {"big5", "windows-950"},        {"x-x-big5", "windows-950"},
        {"cn-big5", "windows-950"},     {"iso-8859-1", "windows-1252"},
        {"latin1", "windows-1252"},     {"l1", "windows-1252"},
        {"us-ascii", "windows-1252"},   {"ascii", "windows-1252"},
        {"iso_8859-1", "windows-1252"}, {"utf8", "UTF-8"},
        {"unicode-1-1-utf-8", "UTF-8"},
    };
    for (const auto& [alias, name] : kAliases) {
        if (label == alias) {
            return name;
        }
    }
    return label.c_str();
}

ConverterPtr open_for_label(std::string_view label) {
    const std::string name = ascii_lower(trim_whitespace(label));
    if (name.empty()) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(converter_name(name), &status));
    return U_FAILURE(status) ? nullptr : std::move(converter);
}

}  // namespace

std::optional<std::string> charset_identity(std::string_view label) {
    const ConverterPtr converter = open_for_label(label);
    if (converter == nullptr) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter.get(), &status);
    if (U_FAILURE(status) || name == nullptr) {
        return std::nullopt;
    }
    return std::string(name);
}

std::optional<std::string> decode_to_utf8(std::string_view bytes, std::string_view label) {
    const ConverterPtr converter = open_for_label(label);
    if (converter == nullptr) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::string();
    }
    // UTF-16 first: every charset's characters fit in at most as many UTF-16 units as input bytes, plus one
    // unit per byte for a surrogate pair at worst.
    std::u16string utf16(bytes.size() * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t units = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(utf16.data()),
                                        static_cast<int32_t>(utf16.size()), bytes.data(),
                                        static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string utf8(static_cast<std::size_t>(units) * 3 + 1, '\0');
    int32_t length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(utf8.data(), static_cast<int32_t>(utf8.size()), &length,
                       reinterpret_cast<const UChar*>(utf16.data()), units, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    utf8.resize(static_cast<std::size_t>(length));
    return utf8;
}

}  // namespace quorvane::common
