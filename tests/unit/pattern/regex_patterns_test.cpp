// Every pattern the system uses, each run in its own mode over a small text built for it. The patterns
// come from the headers of the code that uses them, so a changed pattern is tested as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "generation/description.h"
#include "listing/page_templates.h"
#include "pattern/page_regex.h"
#include "pattern/script_regex.h"

namespace quorvane::pattern {
namespace {

using common::literals::operator""_gbk;

// The list-page template of one kind of shop page, found by its label rather than by its place in the
// order of trial (which has tests of its own).
const listing::PageTemplate& shop_template(const std::string& label) {
    // Looks a template up by label. A missing label records a failure but still returns a
    // reference to an empty static template, so the caller can go on.
    for (const listing::PageTemplate& candidate : listing::page_templates()) {
        if (candidate.label == label) {
            return candidate;
        }
    }
    ADD_FAILURE() << "no list-page template labelled " << label;
    static const listing::PageTemplate none;
    return none;
}

// Picks the matcher: PageRegex compiled case-insensitively, or ScriptRegex with its default create
// flags.
enum class Mode { page, script };

struct PatternCase {
    const char* name;
    Mode mode;
    std::string pattern;                           // GBK, as the code passes it to the matcher
    const char* text;                              // UTF-8; converted to GBK
    // The outer vector holds one entry per expected match, and the inner vector holds groups 1..
    // in order. The first entry also fixes how many groups run reads from each match found.
    std::vector<std::vector<const char*>> groups;  // per match, groups 1.. as UTF-8
};

// Returns, for each match found, the text of groups 1..group_count, read from the GBK text. When
// no match is expected, group_count is 1, so any unexpected match still shows up in the comparison
// with its first group.
std::vector<std::vector<std::string>> run(const PatternCase& c) {
    const std::string& pattern = c.pattern;
    const std::string text = common::utf8_to_gbk(c.text);
    std::vector<std::vector<std::string>> found;
    const std::size_t group_count = c.groups.empty() ? 1 : c.groups.front().size();
    if (c.mode == Mode::page) {
        PageRegex regex;
        // EXPECT rather than ASSERT, so a pattern that fails to compile is reported and then
        // simply yields no matches.
        EXPECT_TRUE(regex.compile(pattern, false));
        for (const RegexMatch& match : regex.search_all(text)) {
            std::vector<std::string> groups;
            for (std::size_t n = 1; n <= group_count; ++n) {
                groups.push_back(PageRegex::group_text(match, text, static_cast<std::int32_t>(n)));
            }
            found.push_back(groups);
        }
    } else {
        ScriptRegex regex;
        EXPECT_TRUE(regex.create(pattern));
        // execute returns the number of matches it kept, which must agree with match_count.
        // Matches and groups are read through submatch by 1-based index.
        const std::int32_t count = regex.execute(text);
        EXPECT_EQ(count, regex.match_count());
        for (std::int32_t i = 1; i <= count; ++i) {
            std::vector<std::string> groups;
            for (std::size_t j = 1; j <= group_count; ++j) {
                groups.push_back(regex.submatch(i, static_cast<std::int32_t>(j)));
            }
            found.push_back(groups);
        }
    }
    return found;
}

class SystemPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SystemPatternTest, FindsItsGroups) {
    const PatternCase& c = GetParam();
    // The expected groups go through the same UTF-8 to GBK conversion as the text, so both sides
    // compare as GBK bytes.
    std::vector<std::vector<std::string>> expected;
    for (const auto& groups : c.groups) {
        std::vector<std::string> converted;
        for (const char* group : groups) {
            converted.push_back(common::utf8_to_gbk(group));
        }
        expected.push_back(converted);
    }
    EXPECT_EQ(run(c), expected);
}

// Each case's name field becomes its test name, so it must be unique in the list and made only of
// letters, digits and underscores. In HyperlinkTags, the closing tag is a second match whose group
// 1 did not take part, hence its empty text. In the ordinary shop price case, only the two
// yen-marked prices are expected, which shows the percent sign does not match.
INSTANTIATE_TEST_SUITE_P(
    AllPatterns, SystemPatternTest,
    ::testing::Values(
        // Template 1, legacy form: "." crosses the CR LF between the parts; "</A>" matches "</a>".
        PatternCase{"OrdinaryShopOffer",
                    Mode::page,
                    shop_template("普通"_gbk).offer_pattern,
                    "<DIV class=title>\r\n<A title=\"t\" href=\"http://s.test/offer/1.html\" target=_blank>"
                    "女装</a></DIV>\r\n<DIV class=attributes>x</DIV>",
                    {{"http://s.test/offer/1.html", "女装"}}},
        PatternCase{
            "OrdinaryShopPrice",
            Mode::page,
            shop_template("普通"_gbk).price_pattern,
            // "％" shares the yen sign's first byte and must not match it.
            "<SPAN class=p>￥</SPAN> <EM>12.50</EM><SPAN>％</SPAN> <EM>9</EM><SPAN>￥</SPAN> <EM>3</EM>",
            {{"12.50"}, {"3"}}},
        PatternCase{
            "WangpuShopOffer",
            Mode::page,
            shop_template("旺铺"_gbk).offer_pattern,
            "<DIV class=title id=t2>\r\n<A href=\"http://s.test/offer/2.html\" target=_blank>T2</A></DIV>"
            "\r\n<DIV class=attributes>",
            {{"http://s.test/offer/2.html", "T2"}}},
        PatternCase{"ShopStreetOffer",
                    Mode::page,
                    shop_template("店铺街"_gbk).offer_pattern,
                    "<li>\n<div class=\"image\">\n  <a href=\"http://s.test/offer/3.html\" title=\"男鞋\" "
                    "target=\"_blank\"><img></a></div></li>",
                    {{"http://s.test/offer/3.html", "男鞋"}}},
        PatternCase{"ShopStreetPrice",
                    Mode::page,
                    shop_template("店铺街"_gbk).price_pattern,
                    "<span class=\"y\">&yen;</span>\n        \t<em>7.00</em>",
                    {{"7.00"}}},
        PatternCase{"NewMallOffer",
                    Mode::page,
                    shop_template("新天猫"_gbk).offer_pattern,
                    "<div class=\"title\">\n<a href=\"http://s.test/offer/4.html\" target=\"_blank\">T4</a>\n"
                    "</div>\n<div class=\"attributes\">",
                    {{"http://s.test/offer/4.html", "T4"}}},
        PatternCase{"NewMallPrice",
                    Mode::page,
                    shop_template("新天猫"_gbk).price_pattern,
                    "<span class=\"p\">￥</span>\n        \t<em>8.80</em>",
                    {{"8.80"}}},
        PatternCase{"LazyGroupStopsAtTheFirstPossibleEnd",
                    Mode::page,
                    "href=\"(.*?)\"",
                    "href=\"a\" x=\"b\"",
                    {{"a"}}},
        PatternCase{"HyperlinkTags",
                    Mode::page,
                    std::string(generation::kAnchorTagPattern),
                    "x<A HREF=\"u\">y</A>z",
                    {{" HREF=\"u\""}, {""}}},
        PatternCase{"HyperlinkAddress",
                    Mode::page,
                    std::string(generation::kLinkTargetPattern),
                    "<a href=\"\"http://a.test/x\"\">a</a><A HREF=\"\"\n\"\">",
                    {{"http://a.test/x"}, {"\n"}}},
        // Script mode: "<IMG" matches a lower-case tag.
        PatternCase{
            "DescriptionPicture",
            Mode::script,
            std::string(generation::kPicturePattern),
            "<p><img alt=x src=\"http://p.test/a 1.jpg\" border=0></p><IMG src=\"http://p.test/b.png\">",
            {{"p.test/a 1.jpg"}, {"p.test/b.png"}}},
        PatternCase{"DescriptionBackground",
                    Mode::script,
                    std::string(generation::kBackgroundPattern),
                    "<td BACKGROUND=\"\"http://p.test/bg.gif\"\">",
                    {{"p.test/bg.gif"}}},
        PatternCase{"ChineseCharacters",
                    Mode::script,
                    std::string(generation::kChineseCharacterPattern),
                    "p.test/a中b文.jpg",
                    {{"中"}, {"文"}}}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

// Of the five input characters, only the two two-byte characters match, so execute returns 2. Each
// match comes back as its two bytes in group 1. match_value of the second match equals that group,
// so the group spans the whole match.
TEST(SystemPatternTest, ChineseCharactersComeBackAsTheirTwoGbkBytes) {
    ScriptRegex regex;
    ASSERT_TRUE(regex.create(generation::kChineseCharacterPattern));
    ASSERT_EQ(regex.execute("a\xD6\xD0"
                            "b\xCE\xC4"
                            "c"),
              2);  // 中, 文
    EXPECT_EQ(regex.submatch(1, 1), "\xD6\xD0");
    EXPECT_EQ(regex.submatch(2, 1), "\xCE\xC4");
    EXPECT_EQ(regex.match_value(2), "\xCE\xC4");
}

}  // namespace
}  // namespace quorvane::pattern
