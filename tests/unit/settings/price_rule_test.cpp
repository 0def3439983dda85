// The price rule: exact decimal arithmetic on one price, the numbers of the settings page, and the
// section [PRICE] of options.ini as the page loads and saves it.
#include "settings/price_rule.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/options_page.h"
#include "settings/profile_file.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "ui/headless_surface.h"

namespace quorvane::settings {
namespace {

using namespace common::literals;
namespace m = ui::main_window;
using enum PriceRounding;

PriceRule rule(const char* factor, const char* addend, PriceRounding rounding = Cents) {
    return {true, *parse_rule_number(factor), *parse_rule_number(addend), rounding};
}

TEST(PriceRule, AdjustsOnePrice) {
    struct Case {
        PriceRule rule;
        const char* price;
        const char* expected;  // nullptr: not a number, stays
    };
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
        {rule("1", "-100", EndInNine), "5", "0.01"},                    // the floor wins over the tail
        {rule("2", "0"), "999999999999.99999999", "2000000000000.00"},  // the largest price read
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
        SCOPED_TRACE(std::string(c.price) + " x " + rule_number_text(c.rule.factor) + " + " +
                     rule_number_text(c.rule.addend));
        const auto adjusted = adjusted_price(c.rule, c.price);
        if (c.expected == nullptr) {
            EXPECT_FALSE(adjusted.has_value()) << *adjusted;
            EXPECT_EQ(adjust_price_text(c.rule, c.price), c.price);
        } else {
            ASSERT_TRUE(adjusted.has_value());
            EXPECT_EQ(*adjusted, c.expected);
        }
    }
}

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rule_number(c.text), c.value);
        if (c.value) {
            EXPECT_EQ(rule_number_text(*c.value), c.shown);
        }
    }
}

class PriceOptions : public ::testing::Test {
  protected:
    std::string path() const { return options_file_path(common::gbk_path_text(dir.path())); }
    void write_file(const std::string& utf8) {
        ASSERT_TRUE(common::make_directories(common::gbk_path_text(dir.path() / "options")));
        ASSERT_TRUE(common::write_file(path(), common::utf8_to_gbk(utf8)));
    }
    testing::TempDir dir;
};

TEST_F(PriceOptions, LoadingTakesTheDefaultForWhatIsMissingOrUnreadable) {
    struct Case {
        const char* file;
        PriceRule expected;
        const char* factor_box;
        const char* addend_box;
    };
    const PriceRule off;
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
        EXPECT_EQ(surface.read_number(m::kPriceRoundingCombo, ui::NumberProperty::SelectedIndex),
                  static_cast<int>(c.expected.rounding) - 1);
    }
}

TEST_F(PriceOptions, SavedWithTheOtherOptionsAndLoadedBack) {
    ui::HeadlessSurface surface;
    Options options;
    load_options(surface, path(), options);
    surface.write_flag(m::kPriceRuleBox, ui::FlagProperty::Checked, true);
    surface.write_text(m::kPriceFactorBox, "1.5");
    surface.write_text(m::kPriceAddendBox, "-0.3");
    surface.write_number(m::kPriceRoundingCombo, ui::NumberProperty::SelectedIndex, 1);
    save_options(surface, path(), options);
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_EQ(surface.messages()[0].text, "已经保存！"_gbk);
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
    EXPECT_EQ(again.read_text(m::kPriceRoundingCombo), "取整到元"_gbk);
}

TEST_F(PriceOptions, ARefusedNumberNamesTheRuleAndSavesNothingOfThePage) {
    write_file("[SAVE]\ntype=5\n[PRICE]\nadjust=假\nfactor=2.00\n");
    const std::string factor_rule = "价格调整：“乘以”请填写大于0的数字，最多四位小数！本页的设置没有保存。";
    const std::string addend_rule =
        "价格调整：“再加”请填写数字（可以为负数），最多四位小数！本页的设置没有保存。";
    for (const auto& [factor, addend, message] :
         {std::tuple{"0", "1", factor_rule}, std::tuple{"abc", "1", factor_rule},
          std::tuple{"1.33333", "1", factor_rule}, std::tuple{"-2", "1", factor_rule},
          std::tuple{"1.1", "一元", addend_rule}, std::tuple{"1.1", "0.00001", addend_rule}}) {
        SCOPED_TRACE(factor + std::string(" ") + addend);
        const std::string before = *common::read_file(path());
        ui::HeadlessSurface surface;
        Options options;
        load_options(surface, path(), options);
        surface.write_flag(m::kPriceRuleBox, ui::FlagProperty::Checked, true);
        surface.write_flag(m::kListingAssistantRadio, ui::FlagProperty::Checked, true);
        surface.write_text(m::kPriceFactorBox, common::utf8_to_gbk(factor));
        surface.write_text(m::kPriceAddendBox, common::utf8_to_gbk(addend));
        save_options(surface, path(), options);
        ASSERT_EQ(surface.messages().size(), 1u);
        EXPECT_EQ(common::gbk_to_utf8(surface.messages()[0].text), message);
        // Nothing of the page is saved, in the file or in the options a run reads.
        EXPECT_EQ(*common::read_file(path()), before);
        EXPECT_EQ(options.package_format, PackageFormat::TaobaoAssistant5);
        EXPECT_FALSE(options.price_rule.enabled);
    }
    // Four decimals are within the rule.
    ui::HeadlessSurface surface;
    Options options;
    load_options(surface, path(), options);
    surface.write_text(m::kPriceFactorBox, "1.3333");
    surface.write_text(m::kPriceAddendBox, "-0.0001");
    save_options(surface, path(), options);
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_EQ(surface.messages()[0].text, "已经保存！"_gbk);
    EXPECT_EQ(options.price_rule.factor, 13333);
}

}  // namespace
}  // namespace quorvane::settings
