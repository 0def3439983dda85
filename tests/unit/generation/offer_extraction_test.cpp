/*
 * Tests of the offer-extraction stage. Each answer body is loaded into an XML document, and
 * extract_offer fills an OfferRecord for one package format. The tests compare the record's fields
 * with exact expected texts. Expected texts that hold Chinese are converted to GBK, because the
 * record's text fields carry GBK bytes. Helpers wrap an offer fragment in the answer envelope, run
 * the extraction, and spell the doubled quotes of structured texts as Q. The cases cover subjects,
 * price ranges, features, SKU arrays and pictures, the Taobao-format fields, empty and error
 * documents, and large inputs.
 */
#include "generation/offer_extraction.h"

#include <gtest/gtest.h>

#include "common/gbk_literal.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
using settings::PackageFormat;

std::string answer(const std::string& offer) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rsp><Responses><Response><Result><result><toReturn>" +
           offer + "</toReturn></result></Result></Response></Responses></rsp>";
}

// The load result is ignored, so empty or broken bodies still reach extraction. The raw body is
// passed too, because the SKU-picture name is read from it.
OfferRecord extract(const std::string& body, PackageFormat format) {
    xml::XmlDocument document;
    document.load(body, true, true);
    OfferRecord record;
    extract_offer(document, body, format, record);
    return record;
}

// Double quotes as they stand in the structured texts: every Q becomes two quote characters.
std::string q(std::string_view text) {
    // For example, q("{QaQ}") gives {""a""}.
    std::string out;
    for (const char c : text) {
        out += c == 'Q' ? std::string("\"\"") : std::string(1, c);
    }
    return out;
}

TEST(OfferExtraction, SubjectReplacements) {
    // Each &amp;, *, |, ?, < and > becomes one space, and &apos; becomes an apostrophe. A doubly
    // encoded "x&amp;amp;y" still ends with a single space: "x y".
    const std::pair<std::string, std::string> cases[] = {
        {"A&amp;B*C|D?E&apos;s", "A B C D E's"},
        {"x&amp;amp;y", "x y"},
        {"<b>", " b "},
        {"*|?<>", "     "},
    };
    for (const auto& [title, cleaned] : cases) {
        EXPECT_EQ(clean_subject(title), cleaned) << title;
    }
}

TEST(OfferExtraction, PriceRangeLowerBounds) {
    const std::pair<std::string, std::string> cases[] = {
        {"5-10", "5"}, {"≥200"_gbk, "200"}, {"-5", ""}, {"100", ""}, {"1-2≥3"_gbk, "1"}, {"", ""},
    };
    for (const auto& [range, lower] : cases) {
        EXPECT_EQ(price_range_lower_bound(range), lower) << range;
    }
}

TEST(OfferExtraction, FeaturesAndPriceRangesOfTheExample) {
    const std::string body = answer(
        "<subject>T&amp;恤</subject><amount>500</amount><productUnitWeight>0.25</productUnitWeight>"
        "<productFeatureList><fid>100</fid><value>棉</value></productFeatureList>"
        "<productFeatureList><fid>200</fid><value>红色</value></productFeatureList>"
        "<priceRanges><range>1-99</range><price>12.50</price></priceRanges>"
        "<priceRanges><range>≥100</range><price>11.00</price></priceRanges>"
        "<unit>件</unit><retailPrice><amount>25.00</amount></retailPrice>"
        "<amountOnSale>80</amountOnSale><postCategryId>1031</postCategryId><sendGoodsId>77</sendGoodsId>"
        "<freightTemplateId>66</freightTemplateId><termOfferProcess>180</termOfferProcess>"
        "<isSkuTradeSupported>true</isSkuTradeSupported>");
    // Each price range becomes "lower,,price;": "1-99" becomes "1,,12.50;" and "≥100" becomes
    // "100,,11.00;".
    const OfferRecord record = extract(body, PackageFormat::ListingAssistant);
    EXPECT_EQ(record.subject, "T 恤"_gbk);
    EXPECT_EQ(record.amount, "500");
    EXPECT_EQ(record.weight_per_unit, "0.25");
    EXPECT_EQ(record.price_ranges, "1,,12.50;100,,11.00;");
    // The feature pairs come first, followed by three fixed keys carrying the price-range text,
    // the unit and the retail amount, in that order.
    EXPECT_EQ(record.features,
              common::utf8_to_gbk(
                  q("{Q100Q:Q棉Q,Q200Q:Q红色Q,Q4341Q:Q1,,12.50;100,,11.00;Q,Q1459Q:Q件Q,Q8021Q:Q25.00Q}")));
    EXPECT_EQ(record.amount_on_sale, "80");
    EXPECT_EQ(record.category_id, "1031");
    EXPECT_EQ(record.send_goods_id, "77");
    EXPECT_EQ(record.freight_template_id, "66");
    EXPECT_EQ(record.term_offer_process, "180");
    // The exact text "true" gives "1".
    EXPECT_EQ(record.sku_trade_supported, "1");
    // In this format retail_price and sku_props stay empty.
    EXPECT_TRUE(record.retail_price.empty());
    EXPECT_TRUE(record.sku_props.empty());
}

TEST(OfferExtraction, TwoAndOneLevelSkusWithMissingValues) {
    const std::string body = answer(
        "<subject>s</subject>"
        "<skuArray><fid>3216</fid><value>红色</value>"
        "<children><fid>450</fid><value>S</value><specId>a1</specId><price>10.00</price>"
        "<retailPrice>20.00</retailPrice><canBookCount>5</canBookCount><saleCount>1</saleCount></children>"
        "<children><fid>450</fid><value>M</value><specId>a2</specId><saleCount>2</saleCount></children>"
        "</skuArray>"
        "<skuArray><fid>3216</fid><value>黑色</value><specId>b1</specId><price>9.00</price>"
        "<canBookCount>7</canBookCount><saleCount>3</saleCount></skuArray>"
        "<skuArray><fid>3216</fid><value>白色</value><specId>b2</specId><price>9.00</price><saleCount></"
        "saleCount>"
        "</skuArray>"
        "<skuArray><fid>3216</fid><value>灰色</value><specId>b3</specId></skuArray>"
        "<isSkuTradeSupported>True</isSkuTradeSupported>");
    // Two-level SKUs join the parent's fid and value with each child's. SKUs whose saleCount is
    // empty or missing (white, grey) are left out. A missing price or retailPrice becomes 0.0000,
    // and a missing canBookCount leaves amountOnSale empty.
    const OfferRecord record = extract(body, PackageFormat::ListingAssistant);
    EXPECT_EQ(
        record.sku_array,
        common::utf8_to_gbk(q("[{QspecAttributesQ:{Q3216Q:Q红色Q,Q450Q:QSQ},QspecIdQ:Qa1Q,QpriceQ:10.00,"
                              "QretailPriceQ:20.00,QamountOnSaleQ:5,QsaleCountQ:1},"
                              "{QspecAttributesQ:{Q3216Q:Q红色Q,Q450Q:QMQ},QspecIdQ:Qa2Q,QpriceQ:0.0000,"
                              "QretailPriceQ:0.0000,QamountOnSaleQ:,QsaleCountQ:2},"
                              "{QspecAttributesQ:{Q3216Q:Q黑色Q},QspecIdQ:Qb1Q,QpriceQ:9.00,"
                              "QretailPriceQ:0.0000,QamountOnSaleQ:7,QsaleCountQ:3},]")));
    // "True" with a capital letter gives "0".
    EXPECT_EQ(record.sku_trade_supported, "0");
}

TEST(OfferExtraction, SkuPicturesWithAndWithoutAName) {
    const std::string with_name = answer(
        "<subject>s</subject><skuPics><color><c3216_0>http://x/a.jpg</c3216_0></color>"
        "<color><c3216_1>http://x/b.jpg</c3216_1></color></skuPics>");
    // Each child of a color element becomes one object, and a comma follows every object,
    // including the last.
    EXPECT_EQ(extract(with_name, PackageFormat::ListingAssistant).sku_pics,
              q("{QcolorQ:[{Qc3216_0Q:Qhttp://x/a.jpgQ},{Qc3216_1Q:Qhttp://x/b.jpgQ},]}"));
    // The name is read from the raw answer without regard to case.
    const std::string upper =
        answer("<SKUPICS><color><k>v</k></color></SKUPICS><skuPics><color><k>w</k></color></skuPics>");
    EXPECT_EQ(extract(upper, PackageFormat::ListingAssistant).sku_pics, q("{QcolorQ:[{QkQ:QwQ},]}"));
    // Without skuPics the name is empty and the list holds nothing.
    EXPECT_EQ(extract(answer("<subject>s</subject>"), PackageFormat::ListingAssistant).sku_pics,
              q("{QQ:[]}"));
    // Hostile names end the walk instead of looping: the document element cannot be removed.
    const std::string hostile = answer("<skuPics><@#0><k>v</k></@#0></skuPics>");
    EXPECT_EQ(extract(hostile, PackageFormat::ListingAssistant).subject, "");
}

TEST(OfferExtraction, TaobaoAssistantFields) {
    const std::string body = answer(
        "<subject>s</subject><amount>9</amount><retailPrice><amount>25.00</amount></retailPrice>"
        "<skuArray><fid>1</fid><value>v</value><specId>x</specId><saleCount>1</saleCount></skuArray>");
    // The Taobao format fills retail_price and leaves the listing-format texts empty.
    const OfferRecord record = extract(body, PackageFormat::TaobaoAssistant5);
    EXPECT_EQ(record.retail_price, "25.00");
    EXPECT_EQ(record.sku_props, ";");  // the SKU paths start at another document element
    EXPECT_TRUE(record.sku_array.empty());
    EXPECT_TRUE(record.features.empty());

    const std::string item =
        "<item_get_response><item><skus>"
        "<sku><price>1.00</price><quantity>5</quantity><outer_id>A</outer_id>"
        "<properties>1:2</properties></sku>"
        "<sku><price>2.00</price><quantity>6</quantity><properties>3:4</properties></sku>"
        "</skus></item></item_get_response>";
    // Each SKU gives price:quantity:outer_id:properties followed by ";", and a final ";" ends the
    // list. A missing outer_id stays empty, as in "2.00:6::3:4".
    EXPECT_EQ(extract(item, PackageFormat::TaobaoAssistant5).sku_props, "1.00:5:A:1:2;2.00:6::3:4;;");
}

TEST(OfferExtraction, EmptyOrErrorDocumentsGiveTheFixedTexts) {
    const std::string bodies[] = {"", "not xml at all",
                                  "<error_response><code>1</code><msg>bad</msg></error_response>"};
    // Empty, non-XML and error bodies all yield the same fixed texts, with empty values under the
    // three fixed feature keys.
    for (const std::string& body : bodies) {
        const OfferRecord record = extract(body, PackageFormat::ListingAssistant);
        EXPECT_EQ(record.subject, "");
        EXPECT_EQ(record.features, q("{Q4341Q:QQ,Q1459Q:QQ,Q8021Q:QQ}"));
        EXPECT_EQ(record.sku_array, "[]");
        EXPECT_EQ(record.sku_pics, q("{QQ:[]}"));
        EXPECT_EQ(record.sku_trade_supported, "0");
    }
}

TEST(OfferExtraction, ManySkusAndLongTextsStayLinear) {
    std::string skus;
    for (int i = 0; i < 5000; ++i) {
        skus += "<skuArray><fid>1</fid><value>v" + std::to_string(i) +
                "</value><specId>x</specId>"
                "<saleCount>1</saleCount></skuArray>";
    }
    // A 100000-character subject is kept whole, and the last of 5000 SKUs still appears in the
    // array.
    const OfferRecord record = extract(answer("<subject>" + std::string(100000, 'a') + "</subject>" + skus),
                                       PackageFormat::ListingAssistant);
    EXPECT_EQ(record.subject.size(), 100000u);
    EXPECT_NE(record.sku_array.find("v4999"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::generation
