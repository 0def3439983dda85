// The price rule: exact decimal arithmetic on one price, the numbers of the settings page, and the
// section [PRICE] of options.ini as the page loads and saves it.
#include "settings/price_rule.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/options_file.h"
#include "settings/profile_file.h"
#include "settings/settings.h"
#include "settings/title_rule.h"
#include "support/headless_surface.h"
#include "support/temp_dir.h"
#include "window/options_page.h"

namespace quorvane::settings {
namespace {

using window::load_options;
using window::save_options;

using namespace common::literals;
namespace m = ui::main_window;
using enum PriceRounding;

// Builds an enabled rule from page-style text. It dereferences both parses unchecked, so it is
// only given factor and addend text that reads. Rounding defaults to cents, as in most cases
// below.
PriceRule rule(const char* factor, const char* addend, PriceRounding rounding = Cents) {
    return {true, *parse_rule_number(factor), *parse_rule_number(addend), rounding};
}

// Each case is one rule applied to one price string. A null expectation means adjusted_price
// declines and adjust_price_text hands the input back unchanged.
TEST(PriceRule, AdjustsOnePrice) {
    struct Case {
        PriceRule rule;
        const char* price;
        const char* expected;  // nullptr: not a number, stays
    };
    // Results are clamped below at 0.01. A result over 100000000.00 is refused. Worked case: 19.99
    // × 1.15 = 22.9885, minus 0.5 is 22.4885, which rounds to 22.49. With EndInNine, 12.91 moves
    // to the next yuan and gives 13.90, while 12.90 stays. A price the reader refuses (sign,
    // spaces, bare point, comma, over eight decimals or twelve integer digits) or a zero price is
    // never adjusted.
    const Case cases[] = {
        {rule("1", "0"), "12.50", "12.50"},
        {rule("1", "0"), "12.345", "12.35"},  // half a cent rounds up, exactly (no binary fraction)
        {rule("1", "0"), "12.3449999", "12.34"},
        {rule("1.2", "0"), "10", "12.00"},
        {rule("1.15", "-0.5"), "19.99", "22.49"},  // 22.9885 - 0.5
        {rule("1", "3"), "0.0001", "3.00"},
        {rule("0.5", "0"), "0.01", "0.01"},   // 0.005 rounds to 0.01
        {rule("1", "-20"), "12.50", "0.01"},  // the floor
        {rule("0.0001", "0"), "1", "0.01"},
        {rule("1", "0", WholeYuan), "12.49", "12.00"},
        {rule("1", "0", WholeYuan), "12.50", "13.00"},
        {rule("1", "0", WholeYuan), "12.495", "12.00"},  // from the exact value, not from 12.50
        {rule("1", "0", WholeYuan), "0.3", "0.01"},      // rounds to nothing: the floor
        {rule("1", "0", EndInNine), "12.10", "12.90"},
        {rule("1", "0", EndInNine), "12.90", "12.90"},
        {rule("1", "0", EndInNine), "12.91", "13.90"},
        {rule("1", "0", EndInNine), "0.2", "0.90"},
        {rule("1", "-100", EndInNine), "5", "0.01"},          // the floor wins over the tail
        {rule("100", "0"), "1000000", "100000000.00"},        // the largest result written
        {rule("1", "0.01"), "100000000", nullptr},            // one cent more: refused, the price stays
        {rule("2", "0"), "999999999999.99999999", nullptr},   // the largest price read, never wrapped
        {rule("1", "0", EndInNine), "99999999.95", nullptr},  // the rounding takes it past the limit
        // Not numbers: stay as they are.
        {rule("2", "0"), "", nullptr},
        {rule("2", "0"), "面议", nullptr},
        {rule("2", "0"), "-5", nullptr},
        {rule("2", "0"), " 5", nullptr},
        {rule("2", "0"), "5.", nullptr},
        {rule("2", "0"), ".5", nullptr},
        {rule("2", "0"), "1,000.00", nullptr},
        {rule("2", "0"), "1.000000001", nullptr},    // more than eight decimals
        {rule("2", "0"), "1000000000000", nullptr},  // more than twelve digits
        // Zero is the writer's "no price" (0.0000): it stays.
        {rule("2", "1"), "0.0000", nullptr},
        {rule("2", "1"), "0", nullptr},
    };
    for (const Case& c : cases) {
        // The trace shows the price and the rule's numbers in page form, so a failing row can be
        // found among the many cases.
        SCOPED_TRACE(std::string(c.price) + " x " + rule_number_text(c.rule.factor) + " + " +
                     rule_number_text(c.rule.addend));
        const auto adjusted = adjusted_price(c.rule, c.price);
        if (c.expected == nullptr) {
            // gtest evaluates the streamed message only when the expectation fails, and that
            // happens only when a value is present, so the dereference never meets an empty
            // optional.
            EXPECT_FALSE(adjusted.has_value()) << *adjusted;
            // For a refused price the text form must return the input byte for byte, including the
            // empty string and non-ASCII text.
            EXPECT_EQ(adjust_price_text(c.rule, c.price), c.price);
        } else {
            // ASSERT ends the test here so the next line never dereferences an empty result.
            ASSERT_TRUE(adjusted.has_value());
            EXPECT_EQ(*adjusted, c.expected);
        }
    }
}

// Bands are written as low-high:factor:addend and joined by semicolons. An empty high means no
// upper limit. Once bands exist, a price is adjusted only by the band containing it, and a price
// in no band is left alone even though the rule's own factor is 1.
TEST(PriceRule, APriceTakesItsBand) {
    PriceRule banded = rule("1", "0");
    banded.bands = *parse_price_bands("0-50:1.5:0;50-200:1.3:0;200-:1.2:-1");
    PriceRule gap = rule("1", "0");
    // Spaces around entries and a trailing semicolon are tolerated. The gap between 20 and 30 and
    // everything below 10 match no band.
    gap.bands = *parse_price_bands(" 10-20:2:0 ; 30-40:3:1;");
    struct Case {
        // A reference is enough because both rules outlive the case table in this scope.
        const PriceRule& rule;
        const char* price;
        const char* expected;  // nullptr: stays
    };
    // Bands are half-open: 50 falls in the second band, 50 × 1.3 = 65.00. Worked case: 35.5 × 3 +
    // 1 = 107.50. 200 × 1.2 − 1 = 239.00. 20 and 40 sit on exclusive upper bounds and stay.
    const Case cases[] = {
        {banded, "0.01", "0.02"},    // 0.015 rounds up
        {banded, "49.99", "74.99"},  // 74.985
        {banded, "50", "65.00"},     // the low bound is inclusive, the high one exclusive
        {banded, "199.9999", "260.00"},
        {banded, "200", "239.00"},          // 240 - 1
        {banded, "1000000", "1199999.00"},  // no upper limit
        {gap, "9.99", nullptr},             // in no band: as it is
        {gap, "10", "20.00"},
        {gap, "20", nullptr},
        {gap, "35.5", "107.50"},
        {gap, "40", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        const auto adjusted = adjusted_price(c.rule, c.price);
        if (c.expected == nullptr) {
            EXPECT_FALSE(adjusted.has_value()) << *adjusted;
        } else {
            // value_or gives a readable mismatch, not undefined behaviour, if the price is
            // unexpectedly refused.
            EXPECT_EQ(adjusted.value_or("none"), c.expected);
        }
    }
    // The text form writes every number with two decimals and leaves the high of an open band
    // empty, and it parses back to the same bands.
    EXPECT_EQ(price_bands_text(banded.bands),
              "0.00-50.00:1.50:0.00;50.00-200.00:1.30:0.00;200.00-:1.20:-1.00");
    EXPECT_EQ(parse_price_bands(price_bands_text(banded.bands)), banded.bands);
    // An empty string parses to no bands, not to a failure.
    EXPECT_EQ(parse_price_bands(""), std::vector<PriceBand>{});
    // Sorted by the low bound, whatever the order written.
    EXPECT_EQ(parse_price_bands("200-:1.2:-1;0-200:1:0")->front().low, 0);
    // Refused here: a wrong field count, non-numbers, an empty or reversed range, a negative low,
    // a factor of 0 or above 100, a decimal comma, overlapping ranges (including two open bands or
    // an open band under a later one), and nine bands.
    for (const char* bad :
         {"0-50", "0-50:1.5", "0-50:1.5:0:1", "a-50:1:0", "0-b:1:0", "50-50:1:0", "60-50:1:0", "-5-10:1:0",
          "0-50:0:0", "0-50:101:0", "0-50:1:x", "0-50:1,5:0", "0-100:1:0;50-200:1:0", "0-:1:0;100-:1:0",
          "0-:1:0;5-6:1:0", "0-1:1:0;1-2:1:0;2-3:1:0;3-4:1:0;4-5:1:0;5-6:1:0;6-7:1:0;7-8:1:0;8-9:1:0"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_price_bands(bad).has_value());
    }
    // Eight bands, the last open-ended, are the most accepted.
    EXPECT_TRUE(parse_price_bands("0-1:1:0;1-2:1:0;2-3:1:0;3-4:1:0;4-5:1:0;5-6:1:0;6-7:1:0;7-:1:0"));
    // Factors share the ten-thousandths scale, so 100 is 1000000. The factor must be above zero
    // and at most 100.
    EXPECT_EQ(parse_rule_factor("100"), 1000000);
    EXPECT_FALSE(parse_rule_factor("100.0001"));
    EXPECT_FALSE(parse_rule_factor("0"));
}

// Page numbers are fixed-point in ten-thousandths: "1.2" is 12000 and "-0.5" is -5000. Surrounding
// spaces and a leading sign are accepted. Text with a fifth decimal, a trailing point, a doubled
// sign or ten integer digits is refused.
TEST(PriceRule, NumbersOfTheSettingsPage) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
        const char* shown;
    };
    const Case cases[] = {
        {"1.00", 10000, "1.00"},
        {" 1.2 ", 12000, "1.20"},
        {"-0.5", -5000, "-0.50"},
        {"+3", 30000, "3.00"},
        {"0.1234", 1234, "0.1234"},
        {"0", 0, "0.00"},
        {"0.12345", {}, ""},
        {"abc", {}, ""},
        {"", {}, ""},
        {"1.", {}, ""},
        {"--1", {}, ""},
        {"1234567890", {}, ""},
    };
    // Display uses at least two decimals and keeps up to four, so 0.1234 stays as typed and 0
    // shows as 0.00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rule_number(c.text), c.value);
        if (c.value) {
            EXPECT_EQ(rule_number_text(*c.value), c.shown);
        }
    }
}

// Each test gets a fresh temporary directory. path() names the options file inside it as GBK path
// text.
class PriceOptions : public ::testing::Test {
  protected:
    std::string path() const { return options_file_path(common::gbk_path_text(dir.path())); }
    // The options subfolder is created first so the write can succeed. The UTF-8 test text is
    // converted to GBK, the encoding the loader reads.
    void write_file(const std::string& utf8) {
        ASSERT_TRUE(common::make_directories(common::gbk_path_text(dir.path() / "options")));
        ASSERT_TRUE(common::write_file(path(), common::utf8_to_gbk(utf8)));
    }
    testing::TempDir dir;
};

// A fresh surface and Options are used per case. The file is overwritten at the same path each
// time.
TEST_F(PriceOptions, LoadingTakesTheDefaultForWhatIsMissingOrUnreadable) {
    struct Case {
        const char* file;
        PriceRule expected;
        const char* factor_box;
        const char* addend_box;
    };
    const PriceRule off;
    // Only 真 switches the rule on, so adjust=1 leaves it off. With the rule off, factor 0, add=x
    // and round=4 fall back silently to defaults. With it on, factor -1 still loads the default
    // 1.00 while round=2 takes whole yuan.
    const Case cases[] = {
        {"", off, "1.00", "0.00"},
        {"[PRICE]\nadjust=真\nfactor=1.3\nadd=-2\nround=3\n",
         {true, 13000, -20000, EndInNine},
         "1.30",
         "-2.00"},
        {"[PRICE]\nadjust=1\nfactor=0\nadd=x\nround=4\n", off, "1.00", "0.00"},
        {"[PRICE]\nadjust=真\nfactor=-1\nround=2\n", {true, 10000, 0, WholeYuan}, "1.00", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(c.file);
        ui::HeadlessSurface surface;
        Options options;
        load_options(surface, path(), options);
        EXPECT_EQ(options.price_rule, c.expected);
        EXPECT_EQ(surface.read_flag(m::kPriceRuleBox, ui::FlagProperty::Checked), c.expected.enabled);
        EXPECT_EQ(surface.read_text(m::kPriceFactorBox), c.factor_box);
        EXPECT_EQ(surface.read_text(m::kPriceAddendBox), c.addend_box);
        // The combo index is the rounding value minus one, so cents is index 0.
        EXPECT_EQ(surface.read_number(m::kPriceRoundingCombo, ui::NumberProperty::SelectedIndex),
                  static_cast<int>(c.expected.rounding) - 1);
    }
}

// The page controls are written after loading, then saved. The same Options object is updated in
// memory, so there is no need to reload it.
TEST_F(PriceOptions, SavedWithTheOtherOptionsAndLoadedBack) {
    ui::HeadlessSurface surface;
    Options options;
    load_options(surface, path(), options);
    surface.write_flag(m::kPriceRuleBox, ui::FlagProperty::Checked, true);
    surface.write_text(m::kPriceFactorBox, "1.5");
    surface.write_text(m::kPriceAddendBox, "-0.3");
    surface.write_number(m::kPriceRoundingCombo, ui::NumberProperty::SelectedIndex, 1);
    save_options(surface, path(), options);
    // Exactly one message, the save confirmation, means no validation complaint was raised.
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_EQ(surface.messages()[0].text, "已经保存！"_gbk);
    // On disk, adjust is 真, numbers have two decimals, and round is combo index plus one: index 1
    // gives round=2, whole yuan.
    EXPECT_EQ(read_profile_file(path(), "PRICE", "adjust"), "真"_gbk);
    EXPECT_EQ(read_profile_file(path(), "PRICE", "factor"), "1.50");
    EXPECT_EQ(read_profile_file(path(), "PRICE", "add"), "-0.30");
    EXPECT_EQ(read_profile_file(path(), "PRICE", "round"), "2");
    const PriceRule saved{true, 15000, -3000, WholeYuan};
    EXPECT_EQ(options.price_rule, saved);

    ui::HeadlessSurface again;
    Options reloaded;
    load_options(again, path(), reloaded);
    EXPECT_EQ(reloaded.price_rule, saved);
    // On reload, the combo shows the label of the saved rounding choice.
    EXPECT_EQ(again.read_text(m::kPriceRoundingCombo), "取整到元"_gbk);
}

// The file starts with the price rule off and factor 2.00. Each case must leave that section
// untouched.
TEST_F(PriceOptions, AnUnreadableNumberStopsTheSaveBeforeThePriceSection) {
    write_file("[PRICE]\nadjust=假\nfactor=2.00\n");
    // Cases: a zero factor, a non-number factor, a factor over 100, and a non-number addend. Each
    // raises its own message.
    for (const auto& [factor, addend, message] :
         {std::tuple{"0", "1", "价格调整：“乘以”请填写大于0的数字！"},
          std::tuple{"abc", "1", "价格调整：“乘以”请填写大于0的数字！"},
          std::tuple{"100.01", "1", "价格调整：“乘以”不能超过100！"},
          std::tuple{"1.1", "一元", "价格调整：“再加”请填写数字（可以为负数）！"}}) {
        SCOPED_TRACE(factor + std::string(" ") + addend);
        ui::HeadlessSurface surface;
        Options options;
        load_options(surface, path(), options);
        surface.write_flag(m::kPriceRuleBox, ui::FlagProperty::Checked, true);
        // The format radio is set so the test can show that keys saved ahead of the price section
        // are already written.
        surface.write_flag(m::kListingAssistantRadio, ui::FlagProperty::Checked, true);
        surface.write_text(m::kPriceFactorBox, common::utf8_to_gbk(factor));
        surface.write_text(m::kPriceAddendBox, common::utf8_to_gbk(addend));
        save_options(surface, path(), options);
        ASSERT_EQ(surface.messages().size(), 1u);
        EXPECT_EQ(common::gbk_to_utf8(surface.messages()[0].text), message);
        // The keys before it are saved; the price section is as it was.
        EXPECT_EQ(read_profile_file(path(), "SAVE", "type"), "4");
        EXPECT_EQ(options.package_format, PackageFormat::ListingAssistant);
        EXPECT_EQ(read_profile_file(path(), "PRICE", "adjust"), "假"_gbk);
        EXPECT_EQ(read_profile_file(path(), "PRICE", "factor"), "2.00");
        EXPECT_FALSE(options.price_rule.enabled);
    }
}

// The bands table and the tab "标题规则": saved with the page, loaded back into the controls, and taken by
// the runs at once; a file of a user who never used them keeps its lines.
TEST_F(PriceOptions, BandsAndTitleRulesOnTheSettingsPage) {
    // A first save of defaults must write no bands key and no TITLE section at all.
    ui::HeadlessSurface surface;
    Options options;
    load_options(surface, path(), options);
    save_options(surface, path(), options);
    const std::string untouched = *common::read_file(path());
    EXPECT_EQ(untouched.find("bands"), std::string::npos);
    EXPECT_EQ(untouched.find("TITLE"), std::string::npos);

    // Rows are split on CRLF and cells on tabs. Blank rows are skipped and cells trimmed. An empty
    // high cell makes an open band. The rows are sorted by low before saving.
    surface.write_text(m::kPriceBandsTable, "\t\t\t\r\n200\t\t1.2\t-1\r\n0 \t 50\t1.5\t0\r\n\t\t\t");
    surface.write_flag(m::kTitleRulesBox, ui::FlagProperty::Checked, true);
    surface.write_text(m::kTitlePrefixBox, "【包邮】"_gbk);
    surface.write_text(m::kTitleMaxBytesBox, "40");
    save_options(surface, path(), options);
    // Two messages, because this surface still holds the first save's confirmation.
    ASSERT_EQ(surface.messages().size(), 2u);
    EXPECT_EQ(surface.messages()[1].text, "已经保存！"_gbk);
    EXPECT_EQ(read_profile_file(path(), "PRICE", "bands"), "0.00-50.00:1.50:0.00;200.00-:1.20:-1.00");
    EXPECT_EQ(read_profile_file(path(), "TITLE", "rules"), "真"_gbk);
    EXPECT_EQ(read_profile_file(path(), "TITLE", "prefix"), "【包邮】"_gbk);
    EXPECT_EQ(read_profile_file(path(), "TITLE", "max_bytes"), "40");
    EXPECT_EQ(options.price_rule.bands.size(), 2u);
    EXPECT_TRUE(options.title_rule.enabled);
    // With the title rule on and no banned words given, Options receives the default list.
    EXPECT_EQ(options.title_rule.banned_words, default_banned_words()) << "the default list, copied";

    ui::HeadlessSurface again;
    Options reloaded;
    load_options(again, path(), reloaded);
    EXPECT_EQ(reloaded.price_rule, options.price_rule);
    EXPECT_EQ(reloaded.title_rule, options.title_rule);
    // Reloading fills the table from the stored bands in normalized two-decimal cells, one row per
    // band, with no trailing row break.
    EXPECT_EQ(again.read_text(m::kPriceBandsTable), "0.00\t50.00\t1.50\t0.00\r\n200.00\t\t1.20\t-1.00");
    EXPECT_EQ(again.read_text(m::kTitleMaxBytesBox), "40");

    // A band that does not read, or overlaps, stops the save before the rules' keys; so does a bad length.
    for (
        const auto& [table, bytes, message] :
        {std::tuple{
             "0\t50\t1.5\t", "60",
             "价格调整：价格区间有误（每行填下限、上限、乘以、再加，上限空为不限；区间不能重叠，最多8个）！"},
         std::tuple{
             "0\t\t1\t0\r\n10\t20\t2\t0", "60",
             "价格调整：价格区间有误（每行填下限、上限、乘以、再加，上限空为不限；区间不能重叠，最多8个）！"},
         std::tuple{"", "六十", "标题规则：“最长字节数”请填写0到100000的整数，前缀和后缀不能含有双引号！"}}) {
        SCOPED_TRACE(table);
        ui::HeadlessSurface page;
        Options kept;
        // Each case loads a fresh page from the file, so its message list starts empty and only
        // the edited controls differ from what was saved.
        load_options(page, path(), kept);
        page.write_text(m::kPriceBandsTable, table);
        page.write_text(m::kTitleMaxBytesBox, common::utf8_to_gbk(bytes));
        save_options(page, path(), kept);
        ASSERT_EQ(page.messages().size(), 1u);
        EXPECT_EQ(common::gbk_to_utf8(page.messages()[0].text), message);
        EXPECT_EQ(read_profile_file(path(), "PRICE", "bands"), "0.00-50.00:1.50:0.00;200.00-:1.20:-1.00");
        EXPECT_EQ(read_profile_file(path(), "TITLE", "max_bytes"), "40");
    }
}

// With a rule on, every value of it that does not read is a problem that names the key and the value as
// the file has it; with the rule off the same values are taken leniently, as they always were.
TEST_F(PriceOptions, AValueThatDoesNotReadIsAProblemWhileItsRuleIsOn) {
    struct Case {
        const char* lines;
        const char* problem;
    };
    // A problem message quotes the raw line after the key, including the inline "; 乘以" text, so
    // the reader does not strip it before reporting.
    const Case cases[] = {
        {"[PRICE]\nfactor=0\n", "价格调整设置有误：factor=0"},
        {"[PRICE]\nfactor=-1.3\n", "价格调整设置有误：factor=-1.3"},
        {"[PRICE]\nfactor=1,3\n", "价格调整设置有误：factor=1,3"},
        {"[PRICE]\nfactor=1.23456\n", "价格调整设置有误：factor=1.23456"},
        {"[PRICE]\nfactor=1e30\n", "价格调整设置有误：factor=1e30"},
        {"[PRICE]\nfactor=101\n", "价格调整设置有误：factor=101"},
        {"[PRICE]\nfactor=1.30      ; 乘以\n", "价格调整设置有误：factor=1.30      ; 乘以"},
        {"[PRICE]\nadd=五毛\n", "价格调整设置有误：add=五毛"},
        {"[PRICE]\nround=4\n", "价格调整设置有误：round=4"},
        {"[PRICE]\nbands=0-50:1.5\n", "价格调整设置有误：bands=0-50:1.5"},
        {"[PRICE]\nbands=0-100:1:0;50-:2:0\n", "价格调整设置有误：bands=0-100:1:0;50-:2:0"},
        {"[TITLE]\nmax_bytes=abc\n", "标题规则设置有误：max_bytes=abc"},
        {"[TITLE]\nmax_bytes=-1\n", "标题规则设置有误：max_bytes=-1"},
        {"[TITLE]\nmax_bytes=200000\n", "标题规则设置有误：max_bytes=200000"},
        {"[TITLE]\nprefix=\"新\n", "标题规则设置有误：prefix=\"新"},
        {"[TITLE]\nsuffix=包邮\"\n", "标题规则设置有误：suffix=包邮\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The switch key matches the case's section: rules for TITLE, adjust for PRICE. It is
        // appended after the bad value, so key order within the section does not matter.
        const bool title = std::string_view(c.lines).starts_with("[TITLE]");
        write_file(std::string(c.lines) + (title ? "rules=真\n" : "adjust=真\n"));
        OptionValues on = read_options(path());
        // Exactly one problem: the bad value is reported once, and the switch line adds none.
        ASSERT_EQ(on.problems.size(), 1u);
        EXPECT_EQ(common::gbk_to_utf8(on.problems[0].message), c.problem);
        // The rejected value is replaced by its default, so the returned values stay usable
        // alongside the problem.
        EXPECT_EQ(on.price_rule.factor, kPriceRuleUnit);  // the default stays beside the problem
        EXPECT_TRUE(on.price_rule.bands.empty());
        EXPECT_EQ(on.title_rule.max_bytes, kDefaultTitleBytes);
        Options options;
        // apply_options carries each reported problem into Options.setting_problems.
        apply_options(on, options);
        EXPECT_EQ(options.setting_problems.size(), 1u);

        // With the switch off, the same bad value raises no problem.
        write_file(std::string(c.lines) + (title ? "rules=假\n" : "adjust=假\n"));
        EXPECT_TRUE(read_options(path()).problems.empty());
    }
    // An empty or blank value takes its default without a problem, even with both rules on.
    write_file("[PRICE]\nadjust=真\nfactor=\nadd= \nround=\nbands=\n[TITLE]\nrules=真\nmax_bytes=\n");
    EXPECT_TRUE(read_options(path()).problems.empty()) << "an empty value takes its default";
    write_file("[PRICE]\nadjust=真\nfactor=x\nadd=y\n");
    // Each bad key gives its own problem. problems_text joins them with newlines in file order.
    const OptionValues two = read_options(path());
    EXPECT_EQ(common::gbk_to_utf8(problems_text(two.problems)),
              "价格调整设置有误：factor=x\n价格调整设置有误：add=y");
}

}  // namespace
}  // namespace quorvane::settings
