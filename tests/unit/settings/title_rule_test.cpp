// The title rules: a table of titles through every step, the banned words taken out of a description's
// text only, and the word files beside options.ini.
#include "settings/title_rule.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/encoding.h"
#include "common/files.h"
#include "settings/options_file.h"
#include "settings/settings.h"
#include "settings/title_files.h"
#include "support/temp_dir.h"

namespace quorvane::settings {
namespace {

std::string gbk(std::string_view utf8) {
    return common::utf8_to_gbk(utf8);
}

TitleRule title_rule(const char* prefix, const char* suffix, int max_bytes) {
    TitleRule rule;
    rule.enabled = true;
    rule.prefix = gbk(prefix);
    rule.suffix = gbk(suffix);
    rule.max_bytes = max_bytes;
    rule.replacements = {{gbk("现货"), ""}, {gbk("批发"), gbk("零售")}, {"AB", "X"}, {"X", "Y"}};
    for (const char* word : {"最", "全网最低", "第一", "NO.1", "顶级"}) {
        rule.banned_words.push_back(gbk(word));
    }
    return rule;
}

TEST(TitleRule, ATitleThroughEveryStep) {
    // 29 Chinese characters: 58 bytes.
    const std::string twenty_nine = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九";
    struct Case {
        TitleRule rule;
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        // Replacements in the file's order, each over the result of the one before.
        {title_rule("", "", 60), "现货批发 AB裙", "零售 Y裙"},
        // Banned words: the longer one at a place goes whole; ASCII without regard to case.
        {title_rule("", "", 60), "全网最低价 no.1 顶级连衣裙 最新", "价 连衣裙 新"},
        {title_rule("", "", 60), "第一第一夏装", "夏装"},
        // Blanks, the full-width one too, made one space and trimmed.
        {title_rule("", "", 60), "  夏季　　新款 \t 裙 ", "夏季 新款 裙"},
        // Prefix and suffix come after the removal: a banned word in them stays.
        {title_rule("【包邮】", " 最", 60), "顶级 T恤", "【包邮】T恤 最"},
        // The cut at a character boundary: byte 59 is the ASCII "A", bytes 60-61 the character "中".
        {title_rule("", "", 59), twenty_nine + "A中", twenty_nine + "A"},
        {title_rule("", "", 60), twenty_nine + "A中", twenty_nine + "A"},  // never half a character
        {title_rule("", "", 61), twenty_nine + "A中", twenty_nine + "A中"},
        {title_rule("", "", 60), twenty_nine + "中", twenty_nine + "中"},  // exactly 60
        {title_rule("", "", 60), twenty_nine + " 中文", twenty_nine},      // the blank the cut leaves goes
        {title_rule("", "", 0), twenty_nine + twenty_nine, twenty_nine + twenty_nine},  // 0: no cut
        // The cut comes last: the suffix is what it takes (58 bytes and one character of it).
        {title_rule("", "【包邮】", 60), twenty_nine, twenty_nine + "【"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string result = apply_title_rule(c.rule, BannedWords(c.rule.banned_words), gbk(c.title));
        EXPECT_EQ(common::gbk_to_utf8(result), c.expected);
        EXPECT_LE(result.size(), c.rule.max_bytes == 0 ? result.size() : std::size_t(c.rule.max_bytes));
        EXPECT_TRUE(common::is_well_formed_gbk(result));
    }
    TitleRule off = title_rule("前", "后", 4);
    off.enabled = false;
    EXPECT_EQ(apply_title_rule(off, BannedWords(off.banned_words), gbk("  现货 最 第一 ")),
              gbk("  现货 最 第一 "));
}

TEST(TitleRule, BannedWordsLeaveTheDescriptionsMarkupAlone) {
    const BannedWords banned({gbk("最佳"), gbk("顶级"), "NO.1", gbk("第一")});
    const std::string markup =
        gbk("<p class=\"最佳\" title='a>顶级'>最佳品质，no.1 的选择</p><!-- 顶级 --><img alt=第一 "
            "src=\"file:///tmp/pack/NO.1.jpg\">见 http://shop.example/NO.1/a.jpg 第一<br/>顶");
    const std::string expected =
        gbk("<p class=\"最佳\" title='a>顶级'>品质， 的选择</p><!-- 顶级 --><img alt=第一 "
            "src=\"file:///tmp/pack/NO.1.jpg\">见 http://shop.example/NO.1/a.jpg <br/>顶");
    EXPECT_EQ(common::gbk_to_utf8(remove_banned_from_markup(banned, markup)), common::gbk_to_utf8(expected));
    EXPECT_EQ(remove_banned_from_markup(BannedWords(), markup), markup);
    EXPECT_EQ(banned.first_in(gbk("这是第一款最佳")), gbk("第一"));
    EXPECT_EQ(banned.first_in(gbk("普通")), "");
}

TEST(TitleRule, WordFilesBesideTheOptions) {
    testing::TempDir dir;
    const std::string home = common::gbk_path_text(dir.path());
    const std::string options = options_file_path(home);
    const std::string folder = common::gbk_path_text(dir.path() / "options");
    ASSERT_TRUE(common::make_directories(folder));

    // Off: neither file is read nor created.
    ASSERT_TRUE(common::write_file(options, gbk("[TITLE]\r\nrules=假\r\n")));
    EXPECT_TRUE(read_options(options).title_rule.banned_words.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "options" / "banned_words.txt"));

    // On for the first time: the default list is copied there and used.
    ASSERT_TRUE(common::write_file(options, gbk("[TITLE]\r\nrules=真\r\nprefix=【新】\r\nmax_bytes=40\r\n")));
    OptionValues values = read_options(options);
    EXPECT_TRUE(values.problems.empty());
    EXPECT_EQ(values.title_rule.banned_words, default_banned_words());
    EXPECT_GE(values.title_rule.banned_words.size(), 50u);
    EXPECT_EQ(values.title_rule.prefix, gbk("【新】"));
    EXPECT_EQ(values.title_rule.max_bytes, 40);
    const auto copied = common::read_file(folder + "/banned_words.txt");
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, default_banned_words_file());
    EXPECT_EQ(word_file_entries(*copied), default_banned_words());
    EXPECT_EQ(
        common::gbk_to_utf8(title_rule_summary(values.title_rule)),
        "标题规则：替换 0 条，违禁词 " + std::to_string(default_banned_words().size()) + " 个，最长 40 字节");

    // The owner's own lists: comments and blank lines skipped, entries trimmed, replacements in order.
    ASSERT_TRUE(common::write_file(folder + "/banned_words.txt", gbk("# 我的列表\r\n 爆款 \r\n\r\n秒杀\n")));
    ASSERT_TRUE(
        common::write_file(folder + "/title_replace.txt", gbk("#旧=>新\r\n现货 => \r\n厂家直销=>品质\r\n")));
    values = read_options(options);
    EXPECT_TRUE(values.problems.empty());
    EXPECT_EQ(values.title_rule.banned_words, (std::vector<std::string>{gbk("爆款"), gbk("秒杀")}));
    ASSERT_EQ(values.title_rule.replacements.size(), 2u);
    EXPECT_EQ(values.title_rule.replacements[0].from, gbk("现货"));
    EXPECT_EQ(values.title_rule.replacements[0].to, "");
    EXPECT_EQ(values.title_rule.replacements[1].to, gbk("品质"));

    // A line that is no replacement stops the run like a bad value.
    ASSERT_TRUE(common::write_file(folder + "/title_replace.txt", gbk("现货=>\r\n厂家直销\r\n=>空\r\n")));
    values = read_options(options);
    ASSERT_EQ(values.problems.size(), 2u);
    EXPECT_EQ(common::gbk_to_utf8(values.problems[0].message),
              "标题规则设置有误：title_replace.txt 第 2 行：厂家直销");
    EXPECT_EQ(common::gbk_to_utf8(values.problems[1].message),
              "标题规则设置有误：title_replace.txt 第 3 行：=>空");

    // The check's list: the folder's when it is there, else the default; it never writes.
    EXPECT_EQ(banned_words_for_check(folder), (std::vector<std::string>{gbk("爆款"), gbk("秒杀")}));
    const std::string empty_folder = common::gbk_path_text(dir.path() / "none");
    EXPECT_EQ(banned_words_for_check(empty_folder), default_banned_words());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
}

}  // namespace
}  // namespace quorvane::settings
