#include "common/charset_decoder.h"

#include <unicode/ucnv.h>

#include <array>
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
    UErrorCode status = U_ZERO_ERROR;
    const ConverterPtr utf8_converter(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Straight to UTF-8 through a small pivot, so that a large page never exists as UTF-16 beside its bytes.
    // Invalid bytes become U+FFFD on the way in; the UTF-8 side never meets a lone surrogate. Room for the
    // usual growth is reserved up front (pages never written cost nothing); more is added as needed.
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 2 + 16);
    std::array<UChar, 16 * 1024> pivot{};
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    const char* source = bytes.data();
    const char* const source_end = source + bytes.size();
    std::array<char, 64 * 1024> chunk{};
    for (bool first = true;; first = false) {
        char* target = chunk.data();
        status = U_ZERO_ERROR;
        ucnv_convertEx(utf8_converter.get(), converter.get(), &target, chunk.data() + chunk.size(), &source,
                       source_end, pivot.data(), &pivot_source, &pivot_target, pivot.data() + pivot.size(),
                       first, true, &status);
        utf8.append(chunk.data(), target);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            continue;
        }
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        return utf8;
    }
}

}  // namespace quorvane::common
