#include "pattern/script_regex.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::pattern {
namespace {

TEST(ScriptRegexTest, GroupThatDidNotTakePartIsEmpty) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("(a)|(b)"));
    ASSERT_EQ(regex.execute("b"), 1);
    EXPECT_EQ(regex.submatch_count(), 2);
    EXPECT_EQ(regex.submatch(1, 1), "");
    EXPECT_EQ(regex.submatch(1, 2), "b");
}

TEST(ScriptRegexTest, PatternMatchingNothingKeepsNothing) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("<IMG .*?\"http://(.*?)\".*?>"));
    ASSERT_EQ(regex.execute("<img src=\"http://a\">"), 1);
    EXPECT_EQ(regex.execute("plain text"), 0);
    EXPECT_EQ(regex.match_count(), 0);
    EXPECT_EQ(regex.submatch_count(), 0);
    EXPECT_EQ(regex.submatch(1, 1), "");
}

TEST(ScriptRegexTest, CreateDropsKeptMatches) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("a"));
    ASSERT_EQ(regex.execute("aa"), 2);
    ASSERT_TRUE(regex.create("b"));
    EXPECT_EQ(regex.match_count(), 0);
    EXPECT_EQ(regex.pattern(), "b");
}

TEST(ScriptRegexTest, DotStopsOnlyAtLineFeed) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("a.b"));
    EXPECT_EQ(regex.execute("a\nb"), 0);
    EXPECT_EQ(regex.execute("a\rb"), 1);
}

TEST(ScriptRegexTest, GlobalFalseKeepsTheFirstMatchOnly) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create("x", true, true, false));
    EXPECT_EQ(regex.execute("xxx"), 1);
}

TEST(ScriptRegexTest, InvalidPatternFindsNothing) {
    ScriptRegex regex;
    EXPECT_FALSE(regex.create("(unclosed"));
    EXPECT_EQ(regex.pattern(), "");
    EXPECT_EQ(regex.execute("(unclosed"), 0);
}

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
    EXPECT_EQ(regex.execute("x" + std::string(40, 'a')), 1);
    EXPECT_EQ(regex.match_value(1), "x");
}

}  // namespace
}  // namespace quorvane::pattern
