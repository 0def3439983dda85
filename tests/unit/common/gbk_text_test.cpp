#include "common/gbk_text.h"

#include <gtest/gtest.h>

#include "common/gbk_literal.h"

namespace quorvane::common {
namespace {

using namespace literals;

// 0x81 0x41 is a double-byte GBK character whose second byte looks like the ASCII letter 'A'.
const std::string kLeadThenA = "\x81\x41";
// 0x81 0x61 (乤) differs from 0x81 0x41 (丄) only in a second byte that looks like 'a'.
const std::string kLeadThenSmallA = "\x81\x61";

TEST(FindText, NeverStartsOnTrailingByte) {
    struct Case {
        std::string text;
        std::string needle;
        bool ignore_case;
        std::size_t expected;
    };
    const Case cases[] = {
        {kLeadThenA + "A", "A", false, 2},  // the 'A' inside the character is skipped
        {kLeadThenA + "a", "A", true, 2},   // also without regard to case
        {kLeadThenA, "A", false, npos},     // only a trailing byte matches
        {"x" + kLeadThenA + "Ab", "Ab", false, 3},
        {"abcABC", "abc", true, 0},
        {"xyzABC", "abc", true, 3},
        {"xyzABC", "abc", false, npos},
        {"中文"_gbk, "文"_gbk, false, 2},
        {"\xD0\xD6\xD0", "\xD6\xD0", false, npos},  // D0 D6 is one character; D6 D0 would straddle two
        {"", "a", false, npos},
        {"abc", "", false, 0},
        // case folding never touches the second byte of a double-byte character
        {kLeadThenSmallA, kLeadThenA, true, npos},
        {"x" + kLeadThenSmallA + "A", kLeadThenA, true, npos},
        {"x" + kLeadThenA + "a", kLeadThenA + "A", true, 1},
        {"ab" + kLeadThenSmallA, "B" + kLeadThenSmallA, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_text(c.text, c.needle, 0, c.ignore_case), c.expected) << c.text << " / " << c.needle;
    }
}

TEST(FindText, FromInsideACharacterMovesToTheNextCharacter) {
    const std::string text = kLeadThenA + "A";
    EXPECT_EQ(find_text(text, "A", 1), 2u);
    EXPECT_EQ(find_text(text, "A", 3), npos);
}

TEST(FindText, CaseFoldingTouchesAsciiLettersOnly) {
    // 0xC1 and 0xE1 differ by 0x20 like 'A' and 'a' do, but are not ASCII letters.
    EXPECT_EQ(find_text("\xC1\xA1", "\xE1\xA1", 0, true), npos);
    EXPECT_EQ(ascii_lower("AbC中"_gbk), "abc中"_gbk);
    EXPECT_EQ(ascii_upper("aBc中"_gbk), "ABC中"_gbk);
    EXPECT_EQ(ascii_lower(kLeadThenA + "A"), kLeadThenA + "a");
    EXPECT_EQ(ascii_upper(kLeadThenSmallA + "a"), kLeadThenSmallA + "A");
    EXPECT_FALSE(equals_nocase(kLeadThenSmallA, kLeadThenA));
    EXPECT_TRUE(equals_nocase("x" + kLeadThenA + "Y", "X" + kLeadThenA + "y"));
}

TEST(FindText, LoopsOfSearchesKeepCharacterAlignment) {
    struct Case {
        std::string text, needle;
        std::size_t last;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a|b|c", "|", 3, {"a", "b", "c"}},
        {"x\x81|y|z", "|", 4, {"x\x81|y", "z"}},  // 81 7C is one character
        {"||||", "||", 2, {"", "", ""}},
        {"aaa", "aa", 1, {"", "a"}},
        // a match that ends inside a character: the next search starts after that character
        {"a\x81\x41"
         "A\x81\x41",
         "a\x81",
         0,
         {"",
          "\x41"
          "A\x81\x41"}},
        {"\x81", "|", npos, {"\x81"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_last_text(c.text, c.needle), c.last) << c.text;
        EXPECT_EQ(split_text(c.text, c.needle), c.pieces) << c.text;
    }
    EXPECT_EQ(replace_all("a\x81\x41"
                          "A\x81\x41"
                          "a\x81\x41",
                          "a\x81", "-"),
              "-\x41"
              "A\x81\x41"
              "-\x41");
    EXPECT_EQ(find_last_text("aXbxc", "x", true), 3u);
    EXPECT_EQ(find_text_from_char_start("ab|c", "|", 2), 2u);
    EXPECT_EQ(next_char_start(kLeadThenA + "A", 0, 1), 2u);
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapAndLiterally) {
    EXPECT_EQ(replace_all("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(replace_all("x&amp;amp;y", "&amp;", " "), "x amp;y");
    EXPECT_EQ(replace_all("a$1\\b", "a", "$&"), "$&$1\\b");
    EXPECT_EQ(replace_all("HttP://x http://y", "http://", "h:", true), "h:x h:y");
    EXPECT_EQ(replace_all(kLeadThenA + "A", "A", "-"), kLeadThenA + "-");
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
}

TEST(CountText, CountsThePlacesReplaceAllReplaces) {
    struct Case {
        std::string text, from;
        bool ignore_case;
        std::size_t places;
    };
    const Case cases[] = {
        {"aaaa", "aa", false, 2},
        {"aaa", "aa", false, 1},
        {"HttP://x http://y", "http://", true, 2},
        {"HttP://x http://y", "http://", false, 1},
        {kLeadThenA + "A", "A", false, 1},  // not the second byte of the character
        {"\x81"
         "a\x81",
         "\x81", false, 2},
        {"abc", "", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_text(c.text, c.from, c.ignore_case), c.places) << c.text;
        // Replacing by one byte more makes the text longer by one per place.
        EXPECT_EQ(replace_all(c.text, c.from, c.from + "+", c.ignore_case).size(),
                  c.text.size() + (c.from.empty() ? 0 : c.places))
            << c.text;
    }
}

TEST(ReplaceListed, FirstListedWinsAtEachCharacterStart) {
    struct Case {
        std::string text;
        std::vector<TextReplacement> list;
        bool ignore_case;
        std::string expected;
    };
    const Case cases[] = {
        {"abcabc", {{"abc", "1"}, {"b", "2"}}, false, "11"},
        // at one position the one listed first wins, shorter or longer
        {"abcd", {{"ab", "1"}, {"abc", "2"}}, false, "1cd"},
        {"abcd", {{"abc", "2"}, {"ab", "1"}}, false, "2d"},
        // overlapping candidates at different positions: the leftmost start is taken, then the scan goes on
        // after it
        {"abcd", {{"bcd", "1"}, {"ab", "2"}}, false, "2cd"},
        {"xabcd", {{"bcd", "1"}, {"ab", "2"}}, false, "x2cd"},
        // empty replacement; the replacement is never searched again
        {"a-b-c", {{"-", ""}}, false, "abc"},
        {"aab", {{"ab", "a"}, {"aa", "b"}}, false, "bb"},
        {"xy", {{"x", "y"}, {"y", "x"}}, false, "yx"},
        // letter case, and keys that fold alike: the first listed counts
        {"HttP://A http://a", {{"http://a", "1"}}, true, "1 1"},
        {"HttP://A", {{"http://a", "1"}}, false, "HttP://A"},
        {"Ab", {{"AB", "1"}, {"ab", "2"}}, true, "1"},
        // GBK: second bytes that look like letters are never a match start and never fold
        {kLeadThenA + "A", {{"A", "-"}}, false, kLeadThenA + "-"},
        {kLeadThenA + "a", {{"A", "-"}}, true, kLeadThenA + "-"},
        {kLeadThenSmallA, {{kLeadThenA, "-"}}, true, kLeadThenSmallA},
        {"x" + kLeadThenA + "a", {{"X" + kLeadThenA + "A", "-"}}, true, "-"},
        {"中文中"_gbk, {{"\xD0\xD6", "-"}, {"文"_gbk, "+"}}, false, "中+中"_gbk},
        // a match ending inside a character: the scan goes on after that character, whose second byte stays
        {"a\x81\x41"
         "A",
         {{"a\x81", "-"}, {"A", "+"}},
         false,
         "-\x41+"},
        {"", {{"a", "b"}}, false, ""},
        {"abc", {{"", "x"}}, false, "abc"},
        {"abc", {}, false, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replace_listed(c.text, c.list, c.ignore_case), c.expected) << c.text;
    }
    std::vector<ReplacementMade> made;
    replace_listed("xabyab", std::vector<TextReplacement>{{"zz", "-"}, {"ab", "+"}}, false, &made);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].position, 1u);
    EXPECT_EQ(made[1].position, 4u);
    EXPECT_EQ(made[1].index, 1u);
}

// Small texts over an alphabet of letters in both cases and GBK bytes, against the rule spelled out with
// find_text at each character start; a single text also against replace_all.
TEST(ReplaceListed, AgreesWithSearchesAtEachCharacterStart) {
    const std::string pieces[] = {"a", "A", "b", "B", "\x81", "\x41", "\x61", "\xC1", "ab", "\x81\x41"};
    unsigned seed = 7;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    const auto random_text = [&](unsigned longest) {
        std::string text;
        for (unsigned n = next(longest + 1); n > 0; --n) {
            text += pieces[next(std::size(pieces))];
        }
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(12);
        std::vector<TextReplacement> list;
        for (unsigned n = 1 + next(4); n > 0; --n) {
            list.push_back({random_text(3), random_text(2)});
        }
        const bool ignore_case = next(2) == 1;
        std::string expected;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const TextReplacement* winner = nullptr;
            for (const TextReplacement& r : list) {
                if (!r.from.empty() && find_text_from_char_start(text, r.from, pos, ignore_case) == pos) {
                    winner = &r;
                    break;
                }
            }
            if (winner == nullptr) {
                const std::size_t after = next_char_start(text, pos, pos + 1);
                expected += text.substr(pos, after - pos);
                pos = after;
            } else {
                expected += winner->to;
                const std::size_t end = pos + winner->from.size();
                const std::size_t after = next_char_start(text, pos, end);
                expected += text.substr(end, after - end);
                pos = after;
            }
        }
        ASSERT_EQ(replace_listed(text, list, ignore_case), expected) << round;
        ASSERT_EQ(replace_listed(text, std::vector<TextReplacement>{list[0]}, ignore_case),
                  replace_all(text, list[0].from, list[0].to, ignore_case))
            << round;
    }
}

TEST(Trim, BlanksAndWhitespace) {
    const std::string full_width = "\xA1\xA1";
    EXPECT_EQ(trim_blanks("  " + full_width + "a b" + full_width + " "), "a b");
    // A1 A1 at the end that is the tail of "\xB0\xA1" followed by a lone A1 is not a full-width blank.
    EXPECT_EQ(trim_blanks("x\xB0\xA1\xA1"), "x\xB0\xA1\xA1");
    EXPECT_EQ(trim_blanks("\t a \r\n"), "\t a \r\n");
    EXPECT_EQ(trim_whitespace("\t a \r\n"), "a");
    EXPECT_TRUE(is_blank(" \t\r\n"));
    EXPECT_FALSE(is_blank(" x "));
}

TEST(TextBetween, Table) {
    struct Case {
        std::string text, front, back, expected;
    };
    const Case cases[] = {
        {"<title>Shop</title>", "<title>", "</title>", "Shop"},
        {"<TITLE> Shop </Title>", "<title>", "</title>", " Shop "},  // case folded, untrimmed
        {"no markers here", "<title>", "</title>", ""},
        {"<title>unterminated", "<title>", "</title>", ""},
        {"offer_id:\"123\",x", "offer_id:#引号"_gbk, "#引号,"_gbk, "123"},
        {"a[1]b[2]", "[", "]", "1"},
        // the front marker's 'A' as a trailing byte does not count; the real one follows
        {kLeadThenA + "Ax=1;", "Ax=", ";", "1"},
        {"http://shop.example/page", "http://", "/", "shop.example"},
        {"x" + kLeadThenSmallA + "AB", kLeadThenA, "B", ""},  // 乤 is not 丄 without regard to case
        {"<B>" + kLeadThenSmallA + "</b>", "<b>", "</B>", kLeadThenSmallA},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_between(c.text, c.front, c.back), c.expected) << c.text;
    }
}

TEST(SplitLines, CrLfLfAndALoneCrEndALine) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\rb\rc\r", {"a", "b", "c"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb\r", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        std::size_t next = 0;
        for (const TextLine& line : split_lines(c.text)) {
            EXPECT_EQ(line.begin, next);
            next = line.end;
            lines.emplace_back(line.text);
        }
        EXPECT_EQ(next, c.text.size());
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(SplitAndNumbers, Table) {
    EXPECT_EQ(split_text("a||b||", "||"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(split_text("", "||"), (std::vector<std::string>{""}));
    EXPECT_EQ(text_to_int(" 42x"), 42);
    EXPECT_EQ(text_to_int("-7"), -7);
    EXPECT_EQ(text_to_int("abc"), 0);
    EXPECT_EQ(text_to_int(""), 0);
    EXPECT_EQ(text_to_int("99999999999999999999999"), INT64_MAX);
    EXPECT_EQ(zeros_to_blanks(std::string("a\0b", 3)), "a b");
    EXPECT_EQ(up_to_first_zero(std::string_view("ab\0c", 4)), "ab");
}

}  // namespace
}  // namespace quorvane::common
