// The rendered markup's GBK conversion: characters GBK holds as the converters give them, the others as
// references, whatever mix of well-formed and broken UTF-8 it is given and however it is cut.
#include "markup/character_references.h"

#include <gtest/gtest.h>
#include <unicode/utf16.h>

#include <string>

#include "common/encoding.h"
#include "support/utf8_mixes.h"

namespace quorvane::markup {
namespace {

// Through UTF-16, one code point at a time.
std::string reference(std::string_view utf8) {
    const std::u16string text = common::utf8_to_utf16(utf8);
    std::string out;
    for (std::size_t next = 0; next < text.size();) {
        const std::size_t start = next;
        UChar32 code_point = 0;
        U16_NEXT(text.data(), next, text.size(), code_point);
        const auto cp = static_cast<char32_t>(code_point);
        if (cp < 0x80 || common::gbk_can_encode(cp)) {
            out += common::utf16_to_gbk(std::u16string_view(text).substr(start, next - start));
        } else if (const std::string_view name = html4_entity_name(cp); !name.empty()) {
            out += "&" + std::string(name) + ";";
        } else {
            out += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";";
        }
    }
    return out;
}

TEST(CharacterReferences, ConvertsLikeTheConvertersCharacterByCharacter) {
    for (const std::string& text : testing::utf8_piece_mixes(3000, 14)) {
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
