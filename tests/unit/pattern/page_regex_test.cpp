/*
 * Unit tests for PageRegex. compile takes a pattern, and passing false as its second argument
 * makes matching ignore case. search_all then returns every match, and replace_all puts literal
 * text in place of each one. The static group_text reads a group from a match and the searched
 * text. It gives empty text for a group that did not take part and for an index past the pattern's
 * groups. A failed compile drops any earlier expression, so later searches find nothing.
 */
#include "pattern/page_regex.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::pattern {
namespace {

// Over "b", only the second alternative matches. Group 1 exists but did not take part, while index
// 3 is past both groups. Both read as empty rather than failing.
TEST(PageRegexTest, GroupThatDidNotTakePartIsEmpty) {
    PageRegex regex;
    ASSERT_TRUE(regex.compile("(a)|(b)"));
    const std::string text = "b";
    const auto matches = regex.search_all(text);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_FALSE(matches[0].groups[1].matched);
    EXPECT_TRUE(matches[0].groups[2].matched);
    EXPECT_EQ(PageRegex::group_text(matches[0], text, 1), "");
    EXPECT_EQ(PageRegex::group_text(matches[0], text, 2), "b");
    EXPECT_EQ(PageRegex::group_text(matches[0], text, 3), "");
}

// With no match, replace_all returns the input as it is rather than empty text.
TEST(PageRegexTest, PatternMatchingNothingGivesNoMatches) {
    PageRegex regex;
    ASSERT_TRUE(regex.compile("class=title(.*?)x", false));
    EXPECT_TRUE(regex.search_all("no offers here").empty());
    EXPECT_EQ(regex.replace_all("no offers here", "y"), "no offers here");
}

// The one-argument compile keeps case. The second compile folds case, so both closing tags count,
// giving 2.
TEST(PageRegexTest, CaseFoldingOnlyWhenAsked) {
    PageRegex regex;
    ASSERT_TRUE(regex.compile("</A>"));
    EXPECT_TRUE(regex.search_all("</a>").empty());
    ASSERT_TRUE(regex.compile("</A>", false));
    EXPECT_EQ(regex.search_all("</a></A>").size(), 2u);
}

// The dot here crosses CR and LF alike, unlike ScriptRegex, whose dot stops at LF.
TEST(PageRegexTest, DotMatchesLineBreaks) {
    PageRegex regex;
    ASSERT_TRUE(regex.compile("a.b.c"));
    EXPECT_EQ(regex.search_all("a\rb\nc").size(), 1u);
}

TEST(PageRegexTest, ReplacementIsLiteral) {
    PageRegex regex;
    // "$1", "\\0", "\\\\" and "$&" in the replacement come out verbatim, not as group references.
    // Removing both the opening tag with attributes and the closing tag leaves "xyz".
    ASSERT_TRUE(regex.compile("<a(.+?)>|</a>", false));
    EXPECT_EQ(regex.replace_all("x<A HREF=\"u\">y</A>z", ""), "xyz");
    ASSERT_TRUE(regex.compile("href=\"\"([\\s\\S]*?)\"\"", false));
    EXPECT_EQ(regex.replace_all("<a href=\"\"http://a\"\">", "href=\"\"$1 \\0 \\\\ $&\"\""),
              "<a href=\"\"$1 \\0 \\\\ $&\"\">");
}

// The earlier good expression for "a" does not survive the failed compiles. The search then finds
// nothing, and replace_all gives empty text instead of the input.
TEST(PageRegexTest, InvalidPatternLeavesNoExpression) {
    PageRegex regex;
    ASSERT_TRUE(regex.compile("a"));
    EXPECT_FALSE(regex.compile("(unclosed"));
    EXPECT_FALSE(regex.compile(std::string_view("([([\\x", 5)));  // ends in a set's backslash
    EXPECT_TRUE(regex.search_all("a").empty());
    EXPECT_EQ(regex.replace_all("a", "b"), "");
}

// Each empty match must move the scan on by one character. "x*" over "ab" matches empty before a,
// before b and at the end, giving three dashes.
TEST(PageRegexTest, EmptyMatchesAdvance) {
    PageRegex regex;
    ASSERT_TRUE(regex.compile("x*"));
    EXPECT_EQ(regex.replace_all("ab", "-"), "-a-b-");
}

// A lazy prefix whose continuation never comes rescans the page from every candidate start; the engine
// gives up: a search keeps what it found before, a replace leaves the text as it was.
TEST(PageRegexTest, EngineGivingUpKeepsEarlierMatchesAndTheTextOfAReplace) {
    const std::string offer =
        "<DIV class=title><A href=\"http://s.test/offer/1.html\" target=_blank>t</A></DIV>\r\n<DIV "
        "class=attributes>";
    // 20000 repeats of the lazy prefix with no closing part, so every candidate start rescans the
    // rest of the page.
    std::string hostile;
    for (int i = 0; i < 20000; ++i) {
        hostile += "class=title x ";
    }
    PageRegex regex;
    ASSERT_TRUE(regex.compile(
        "class=title.*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n<DIV class=attributes", false));
    const std::string text = offer + hostile;
    const auto matches = regex.search_all(text);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(PageRegex::group_text(matches[0], text, 1), "http://s.test/offer/1.html");
    // The replace gives up on the whole text and returns it unchanged, even though a match came
    // first.
    EXPECT_EQ(regex.replace_all(text, "-"), text);
    EXPECT_TRUE(regex.search_all(hostile).empty());
}

}  // namespace
}  // namespace quorvane::pattern
