/*
 * Unit tests for ScriptRegex, which keeps state between calls. create compiles a pattern with
 * ignore-case, multiline and global flags, and by default case is ignored, since "<IMG" finds
 * "<img". execute runs the expression over a text and keeps its matches. match_count, submatch and
 * match_value then read those kept matches by 1-based index. A new create, or an execute that
 * finds nothing, leaves no matches kept, and any index out of range reads as empty text.
 */
#include "pattern/script_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::pattern {
namespace {

// submatch_count counts the pattern's two groups, although only the second took part. The other
// reads as empty.
TEST(ScriptRegexTest, GroupThatDidNotTakePartIsEmpty) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("(a)|(b)"));
    ASSERT_EQ(regex.execute("b"), 1);
    EXPECT_EQ(regex.submatch_count(), 2);
    EXPECT_EQ(regex.submatch(1, 1), "");
    EXPECT_EQ(regex.submatch(1, 2), "b");
}

// The match kept by the first execute does not outlive the second. Counts drop to 0 and
// submatch(1, 1) is empty.
TEST(ScriptRegexTest, PatternMatchingNothingKeepsNothing) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("<IMG .*?\"http://(.*?)\".*?>"));
    ASSERT_EQ(regex.execute("<img src=\"http://a\">"), 1);
    EXPECT_EQ(regex.execute("plain text"), 0);
    EXPECT_EQ(regex.match_count(), 0);
    EXPECT_EQ(regex.submatch_count(), 0);
    EXPECT_EQ(regex.submatch(1, 1), "");
}

// Two matches were kept from "aa". The new create clears them, and pattern() now reports "b".
TEST(ScriptRegexTest, CreateDropsKeptMatches) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("a"));
    ASSERT_EQ(regex.execute("aa"), 2);
    ASSERT_TRUE(regex.create("b"));
    EXPECT_EQ(regex.match_count(), 0);
    EXPECT_EQ(regex.pattern(), "b");
}

// Unlike PageRegex, the dot here matches CR but not LF.
TEST(ScriptRegexTest, DotStopsOnlyAtLineFeed) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("a.b"));
    EXPECT_EQ(regex.execute("a\nb"), 0);
    EXPECT_EQ(regex.execute("a\rb"), 1);
}

// The fourth create argument is the global flag. False stops after the first of the three possible
// matches.
TEST(ScriptRegexTest, GlobalFalseKeepsTheFirstMatchOnly) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("x", true, true, false));
    EXPECT_EQ(regex.execute("xxx"), 1);
}

// A failed create leaves pattern() empty. execute finds nothing, even in text that literally
// contains the pattern.
TEST(ScriptRegexTest, InvalidPatternFindsNothing) {
    ScriptRegex regex;
    EXPECT_FALSE(regex.create("(unclosed"));
    EXPECT_EQ(regex.pattern(), "");
    EXPECT_EQ(regex.execute("(unclosed"), 0);
}

// Match index 0, a match index past the count and a group past submatch_count all give empty text.
TEST(ScriptRegexTest, OutOfRangeIndexesGiveEmptyText) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("(a)"));
    ASSERT_EQ(regex.execute("a"), 1);
    EXPECT_EQ(regex.submatch(0, 1), "");
    EXPECT_EQ(regex.submatch(2, 1), "");
    EXPECT_EQ(regex.submatch(1, 2), "");
    EXPECT_EQ(regex.match_value(2), "");
}

// Nested repetition over a long run without the closing "b" backtracks exponentially; the engine gives up
// and the match found before stays.
TEST(ScriptRegexTest, EngineGivingUpKeepsEarlierMatches) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("x|(a+)+b"));
    // "x" matches at the start. The run of a's then makes "(a+)+b" backtrack until the engine
    // gives up, leaving the count at 1.
    EXPECT_EQ(regex.execute("x" + std::string(40, 'a')), 1);
    EXPECT_EQ(regex.match_value(1), "x");
}

// One matcher created again and again, as a worker does offer after offer, finds what a fresh matcher
// finds: an expression taken from earlier creates keeps its own case and line flags, takes the Global flag
// of the new create, and a failed create in between leaves nothing behind.
TEST(ScriptRegexTest, RecreatedExpressionsMatchLikeFreshOnes) {
    struct Case {
        const char* pattern;
        bool ignore_case;
        bool multiline;
        bool global;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"a", true, true, true, "aAa"},      {"a", false, true, true, "aAa"},
        {"^b", true, true, true, "b\nb"},    {"^b", true, false, true, "b\nb"},
        {"a", true, true, false, "aAa"},     {"(unclosed", true, true, true, "(unclosed"},
        {"c(d)", true, true, true, "cd CD"}, {"e", true, true, true, "ee"},
        {"f", true, true, true, "f"},        {"a", true, true, true, "aAa"},
    };
    // Joins each match's whole text with its group 1, so a difference in either shows.
    const auto values = [](ScriptRegex& regex, std::string_view text) {
        std::vector<std::string> found;
        const std::int32_t count = regex.execute(text);
        for (std::int32_t i = 1; i <= count; ++i) {
            found.push_back(regex.match_value(i) + "|" + regex.submatch(i, 1));
        }
        return found;
    };
    ScriptRegex reused;
    // Two rounds bring every pattern back after others, including after the failed "(unclosed".
    // The reused matcher must give the same create result, pattern text, zero kept matches and
    // values as a fresh one.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            ScriptRegex fresh;
            const bool compiled = fresh.create(c.pattern, c.ignore_case, c.multiline, c.global);
            EXPECT_EQ(reused.create(c.pattern, c.ignore_case, c.multiline, c.global), compiled) << c.pattern;
            EXPECT_EQ(reused.pattern(), fresh.pattern());
            EXPECT_EQ(reused.match_count(), 0);
            EXPECT_EQ(values(reused, c.text), values(fresh, c.text)) << c.pattern << " " << c.text;
        }
    }
}

}  // namespace
}  // namespace quorvane::pattern
