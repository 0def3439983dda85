// The price rule over an offer record's price fields, format by format: which bytes change and which stay.
#include "generation/price_adjustment.h"

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "generation/package_writer.h"
#include "support/recording_reporter.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
using settings::PackageFormat;
using settings::PriceRounding;

// Builds an enabled rule whose factor and addend are in ten-thousandths: 15000 with -10000 means
// times 1.5 minus one yuan, and 20000 with 0 doubles the price.
settings::PriceRule rule(std::int64_t factor, std::int64_t addend,
                         PriceRounding rounding = PriceRounding::Cents) {
    return {true, factor, addend, rounding};
}

// Q as the extraction writes it: two double quotes.
std::string q(std::string text) {
    std::string out;
    for (const char c : text) {
        out += c == 'Q' ? std::string("\"\"") : std::string(1, c);
    }
    return out;
}

// Each "low,,price;" entry gets its price scaled: 12.50 x 2 = 25.00 and 11.00 x 2 = 22.00. Results
// always carry two decimals, so "1.5" below becomes "3.00".
TEST(PriceAdjustment, PriceRanges) {
    const auto r = rule(20000, 0);
    EXPECT_EQ(adjust_price_ranges(r, "1,,12.50;100,,11.00;"), "1,,25.00;100,,22.00;");
    EXPECT_EQ(adjust_price_ranges(r, ""), "");
    // A price that is not a number, an empty one, an entry without ",,": as they were.
    EXPECT_EQ(adjust_price_ranges(r, "1,,面议;5,,;x;3,,1.5"_gbk), "1,,面议;5,,;x;3,,3.00"_gbk);
    // The lower bound may hold ",,"; the price follows the last one.
    EXPECT_EQ(adjust_price_ranges(r, "a,,b,,2;"), "a,,b,,4.00;");
}

// 10.00 x 1.5 - 1 = 14.00, and the retail 20 x 1.5 - 1 = 29.00. A retail price of 0.0000 stays as
// written, as do an empty price and a spec value that happens to be spelled "price".
TEST(PriceAdjustment, SkuArrayOfOneAndTwoLevels) {
    const auto r = rule(15000, -10000);  // x 1.5 - 1
    const std::string one_level =
        q("[{QspecAttributesQ:{Q450Q:Q红色Q},QspecIdQ:QaQ,QpriceQ:10.00,QretailPriceQ:0.0000,"
          "QamountOnSaleQ:5,QsaleCountQ:1},{QspecAttributesQ:{Q450Q:QpriceQ},QspecIdQ:QbQ,QpriceQ:,"
          "QretailPriceQ:20,QamountOnSaleQ:,QsaleCountQ:3},]"_gbk);
    EXPECT_EQ(adjust_sku_array(r, one_level),
              q("[{QspecAttributesQ:{Q450Q:Q红色Q},QspecIdQ:QaQ,QpriceQ:14.00,QretailPriceQ:0.0000,"
                "QamountOnSaleQ:5,QsaleCountQ:1},{QspecAttributesQ:{Q450Q:QpriceQ},QspecIdQ:QbQ,QpriceQ:,"
                "QretailPriceQ:29.00,QamountOnSaleQ:,QsaleCountQ:3},]"_gbk));
    // 3.333 x 1.5 - 1 = 3.9995 rounds to 4.00, and 9.99 x 1.5 - 1 = 13.985 rounds to 13.99. 0.5 x
    // 1.5 - 1 = -0.25 is raised to 0.01, and the price "abc" is left alone.
    const std::string two_level =
        q("[{QspecAttributesQ:{Q1Q:QaQ,Q2Q:QSQ},QspecIdQ:Qs1Q,QpriceQ:3.333,QretailPriceQ:9.99,"
          "QamountOnSaleQ:7,QsaleCountQ:0},{QspecAttributesQ:{Q1Q:QaQ,Q2Q:QMQ},QspecIdQ:Qs2Q,QpriceQ:abc,"
          "QretailPriceQ:0.5,QamountOnSaleQ:8,QsaleCountQ:0},]");
    EXPECT_EQ(
        adjust_sku_array(r, two_level),
        q("[{QspecAttributesQ:{Q1Q:QaQ,Q2Q:QSQ},QspecIdQ:Qs1Q,QpriceQ:4.00,QretailPriceQ:13.99,"
          "QamountOnSaleQ:7,QsaleCountQ:0},{QspecAttributesQ:{Q1Q:QaQ,Q2Q:QMQ},QspecIdQ:Qs2Q,QpriceQ:abc,"
          "QretailPriceQ:0.01,QamountOnSaleQ:8,QsaleCountQ:0},]"));
    // An empty array passes through unchanged.
    EXPECT_EQ(adjust_sku_array(r, "[]"), "[]");
}

// EndInNine keeps the whole yuan and sets the cents to 90: 12.00 + 0.50 = 12.50 gives 12.90, and
// 13.60 + 0.50 = 14.10 gives 14.90.
TEST(PriceAdjustment, SkuTextOfTheTaobaoAssistant) {
    const auto r = rule(10000, 5000, PriceRounding::EndInNine);  // + 0.50, tail .9
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {";", ";"},
        {"12.00:5::1627207:28320;;", "12.90:5::1627207:28320;;"},
        // Properties with several pairs hold ";" themselves: only entry starts carry a price.
        {"12.00:5::1627207:28320;20509:28314;13.60:3:A1:1627207:28321;20509:28314;;",
         "12.90:5::1627207:28320;20509:28314;14.90:3:A1:1627207:28321;20509:28314;;"},
        {"面议:5::1:2;;", "面议:5::1:2;;"},
        {":5::1:2;;", ":5::1:2;;"},
    };
    for (const Case& c : cases) {
        // Cases are written in UTF-8 for readability and turned into GBK, the encoding the record
        // fields are in.
        EXPECT_EQ(adjust_sku_props(r, common::utf8_to_gbk(c.text)), common::utf8_to_gbk(c.expected))
            << c.text;
    }
}

// Holds the same prices in price_ranges, in features (4341 repeats the ranges and 8021 holds
// 25.00) and in the SKU array, plus a price-like 12.50 in the description.
OfferRecord listing_record() {
    OfferRecord record;
    record.subject = "裙子"_gbk;
    record.amount = "100";
    record.amount_on_sale = "90";
    record.weight_per_unit = "0.5";
    record.price_ranges = "1,,12.50;100,,11.00;";
    record.features = q("{Q100Q:Q棉Q,Q4341Q:Q1,,12.50;100,,11.00;Q,Q1459Q:Q件Q,Q8021Q:Q25.00Q}"_gbk);
    record.sku_array =
        q("[{QspecAttributesQ:{Q1Q:QaQ},QspecIdQ:QsQ,QpriceQ:12.50,QretailPriceQ:0.0000,"
          "QamountOnSaleQ:7,QsaleCountQ:2},]");
    record.sku_pics = q("{QQ:[]}");
    record.description = "<p>12.50</p>";
    record.picture_field = "a:1:0:|;";
    return record;
}

TEST(PriceAdjustment, EveryPriceOfARowAndNothingElse) {
    OfferRecord listing = listing_record();
    // With x 1.1, 12.50 gives 13.75, 11.00 gives 12.10 and the 25.00 of feature 8021 gives 27.50.
    // The ranges inside feature 4341 change exactly as price_ranges does.
    apply_price_rule(rule(11000, 0), PackageFormat::ListingAssistant, listing);
    EXPECT_EQ(listing.price_ranges, "1,,13.75;100,,12.10;");
    EXPECT_EQ(listing.features,
              q("{Q100Q:Q棉Q,Q4341Q:Q1,,13.75;100,,12.10;Q,Q1459Q:Q件Q,Q8021Q:Q27.50Q}"_gbk));
    EXPECT_EQ(listing.sku_array,
              q("[{QspecAttributesQ:{Q1Q:QaQ},QspecIdQ:QsQ,QpriceQ:13.75,QretailPriceQ:0.0000,"
                "QamountOnSaleQ:7,QsaleCountQ:2},]"));
    // Quantities, weight, description and pictures are untouched.
    const OfferRecord original = listing_record();
    EXPECT_EQ(listing.amount, original.amount);
    EXPECT_EQ(listing.amount_on_sale, original.amount_on_sale);
    EXPECT_EQ(listing.weight_per_unit, original.weight_per_unit);
    // The 12.50 in the description is plain text, not a price field, so it must stay.
    EXPECT_EQ(listing.description, original.description);
    EXPECT_EQ(listing.picture_field, original.picture_field);

    // For the Taobao format the retail price and each SKU entry's leading price change, while
    // quantity and offer id do not.
    OfferRecord taobao;
    taobao.subject = "t";
    taobao.offer_id = "12345";
    taobao.amount = "10";
    taobao.retail_price = "19.90";
    taobao.sku_props = "9.90:3::1:2;;";
    // WholeYuan: 19.90 x 2 = 39.80 becomes 40.00, and 9.90 x 2 = 19.80 becomes 20.00.
    apply_price_rule(rule(20000, 0, PriceRounding::WholeYuan), PackageFormat::TaobaoAssistant5, taobao);
    EXPECT_EQ(taobao.retail_price, "40.00");
    EXPECT_EQ(taobao.sku_props, "20.00:3::1:2;;");
    EXPECT_EQ(taobao.amount, "10");
    EXPECT_EQ(taobao.offer_id, "12345");
}

TEST(PriceAdjustment, TheRuleOffChangesNoByteOfAnyRow) {
    settings::PriceRule off = rule(30000, 10000);
    off.enabled = false;
    // An off rule must give the same bytes as no rule in both formats. The same factor and addend
    // switched on (x 3 + 1) must change each row, which shows the record holds prices the rule
    // would reach.
    for (const PackageFormat format : {PackageFormat::ListingAssistant, PackageFormat::TaobaoAssistant5}) {
        OfferRecord record = listing_record();
        record.retail_price = "19.90";
        record.sku_props = "9.90:3::1:2;;";
        EXPECT_EQ(package_row(format, record, off), package_row(format, record));
        EXPECT_NE(package_row(format, record, rule(30000, 10000)), package_row(format, record));
    }
}

TEST(PriceAdjustment, TheLogSaysOnceWhichRuleIsInForce) {
    testing::RecordingReporter reporter;
    settings::PriceRule off;
    // A default-constructed rule is off and logs nothing.
    log_price_rule(reporter, off);
    EXPECT_TRUE(reporter.lines().empty());
    log_price_rule(reporter, rule(12000, -5000, PriceRounding::EndInNine));
    ASSERT_EQ(reporter.lines().size(), 1u);
    // The log line is GBK and is read back as UTF-8 for the search. 12000 is shown as 1.20 and
    // -5000 as -0.50 yuan, the line is indented two spaces, and it ends in CR LF.
    const std::string log = common::gbk_to_utf8(reporter.lines().front());
    EXPECT_NE(log.find("  价格调整：乘以 1.20，再加 -0.50 元，尾数改为 .9\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace quorvane::generation
