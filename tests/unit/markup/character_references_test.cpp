// The rendered markup's GBK conversion: characters GBK holds as the converters give them, the others as
// references, whatever mix of well-formed and broken UTF-8 it is given and however it is cut.
#include "markup/character_references.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "common/encoding.h"

namespace quorvane::markup {
namespace {

// Through UTF-16, one code point at a time.
std::string reference(std::string_view utf8) {
    const std::u16string text = common::utf8_to_utf16(utf8);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code_point = text[i];
        std::size_t units = 1;
        if (code_point >= 0xD800 && code_point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        if (code_point < 0x80 || common::gbk_can_encode(code_point)) {
            out += common::utf16_to_gbk(std::u16string_view(text).substr(i, units));
        } else if (const std::string_view name = html4_entity_name(code_point); !name.empty()) {
            out += "&" + std::string(name) + ";";
        } else {
            out += "&#" + std::to_string(static_cast<std::uint32_t>(code_point)) + ";";
        }
        i += units - 1;
    }
    return out;
}

TEST(CharacterReferences, ConvertsLikeTheConvertersCharacterByCharacter) {
    const std::string pieces[] = {"a",
                                  "<p>",
                                  "中",
                                  "\xC2\xA5",
                                  "\xC2\xA0",
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80",
                                  "\xEF\xBB\xBF",
                                  "\xEF\xBF\xBD",
                                  "\x80",
                                  "\xC0\xAF",
                                  "\xE0\x80\xAF",
                                  "\xED\xA0\x80",
                                  "\xE4\xB8",
                                  "\xF0\x9F\x98",
                                  "\xFF",
                                  "\xC3",
                                  "\xB8\xAD",
                                  "\xCE\xB1",
                                  "\xE3\x83\xBB"};
    std::uint32_t state = 2024;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = 1 + round % 14;
        for (int i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            text += pieces[(state >> 16) % std::size(pieces)];
        }
        ASSERT_EQ(utf8_to_gbk_with_references(text), reference(text)) << ::testing::PrintToString(text);
        // Cut at an ASCII byte (where a character always ends), the pieces convert to the same bytes.
        const std::size_t cut = text.find('<');
        if (cut != std::string::npos) {
            std::string appended = "x";
            append_gbk_with_references(appended, std::string_view(text).substr(0, cut));
            append_gbk_with_references(appended, std::string_view(text).substr(cut));
            ASSERT_EQ(appended, "x" + reference(text)) << ::testing::PrintToString(text);
        }
    }
}

}  // namespace
}  // namespace quorvane::markup
