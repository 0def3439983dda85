#include "common/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include "support/utf8_mixes.h"

namespace quorvane::common {
namespace {

TEST(Encoding, Utf8AndGbkRoundTrip) {
    const std::string utf8 = "中文 ABC ￥ ≥";
    const std::string gbk = utf8_to_gbk(utf8);
    EXPECT_EQ(gbk, "\xD6\xD0\xCE\xC4 ABC \xA3\xA4 \xA1\xDD");
    EXPECT_EQ(gbk_to_utf8(gbk), utf8);
}

TEST(Encoding, CodePage936Details) {
    EXPECT_EQ(utf8_to_gbk("€"), "\x80");
    // Characters GBK lacks become the default character.
    EXPECT_EQ(utf8_to_gbk("a😀b"), "a?b");
    // Invisible characters GBK lacks become "?" too; none vanishes.
    for (const char* invisible : {"\uFEFF", "\u200B", "\u200D", "\u00AD", "\u2060"}) {
        EXPECT_EQ(utf8_to_gbk(std::string("a") + invisible + "b"), "a?b") << invisible;
        EXPECT_EQ(utf16_to_gbk(utf8_to_utf16(std::string(invisible) + "c")), "?c") << invisible;
    }
    EXPECT_EQ(utf8_to_gbk(""), "");
    EXPECT_TRUE(gbk_can_encode(U'中'));
    EXPECT_TRUE(gbk_can_encode(U'€'));
    EXPECT_FALSE(gbk_can_encode(U'¥'));  // U+00A5 has no GBK form
    EXPECT_FALSE(gbk_can_encode(U'😀'));
}

// utf8_to_gbk looks characters up in a table and leaves the rest to ICU; the same text through ICU's
// UTF-8 and GBK converters one after the other is the reference, byte for byte, for every BMP character
// and for text with ill-formed sequences of every kind mixed in.
TEST(Encoding, Utf8ToGbkGivesWhatTheConvertersGive) {
    const auto reference = [](std::string_view utf8) { return utf16_to_gbk(utf8_to_utf16(utf8)); };
    std::string every;
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        every += utf16_to_utf8(std::u16string(1, static_cast<char16_t>(cp)));
        every += ' ';
    }
    ASSERT_EQ(utf8_to_gbk(every), reference(every));

    for (const std::string& text : testing::utf8_piece_mixes(2000, 12)) {
        ASSERT_EQ(utf8_to_gbk(text), reference(text)) << ::testing::PrintToString(text);
        // Into a buffer that held a longer text before: only the new text is left.
        std::string reused(64, 'z');
        utf8_to_gbk(text, reused);
        ASSERT_EQ(reused, reference(text)) << ::testing::PrintToString(text);
    }
}

TEST(Encoding, Utf16) {
    EXPECT_EQ(gbk_to_utf16("\xD6\xD0"
                           "a"),
              u"中a");
    EXPECT_EQ(utf16_to_gbk(u"中a"),
              "\xD6\xD0"
              "a");
    EXPECT_EQ(gbk_to_utf16le_bytes("\xD6\xD0"
                                   "a"),
              std::string("\x2D\x4E"
                          "a\0",
                          4));
}

TEST(Encoding, Big5ToSimplifiedGbk) {
    // "中國" in Big5 becomes "中国" in GBK.
    EXPECT_EQ(big5_to_simplified_gbk("\xA4\xA4\xB0\xEA"), "\xD6\xD0\xB9\xFA");
    EXPECT_EQ(big5_to_simplified_gbk("abc"), "abc");
}

TEST(Encoding, ThreadsConvertIndependently) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                if (gbk_to_utf8(utf8_to_gbk("线程中文" + std::to_string(i))) !=
                    "线程中文" + std::to_string(i)) {
                    ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace quorvane::common
