/*
 * Tests how offer records become package rows and then package files for the two formats.
 * package_row lays one record out as a tab-separated row for the listing assistant or a
 * comma-separated row for the Taobao assistant; text fields are framed by "|*|" markers and each
 * row ends in CR LF. package_file_bytes puts the fixed header before the joined rows and turns
 * every marker into a double quote. For the listing assistant it writes UTF-16LE with a byte order
 * mark and a closing zero unit; for the Taobao assistant it writes GBK lines. write_package puts
 * those bytes at a path and reports whether that worked.
 */
#include "generation/package_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
using settings::PackageFormat;

// Fills every field either layout reads; the quotes in features and sku_pics are already doubled
// as extracted text holds them, and the description carries a "|*|" of its own to show that inner
// markers are converted too.
OfferRecord sample_record() {
    OfferRecord r;
    r.offer_id = "521";
    r.subject = "标题"_gbk;
    r.amount = "10";
    r.weight_per_unit = "0.5";
    r.retail_price = "25.00";
    r.features = "{\"\"1\"\":\"\"x\"\"}";
    r.price_ranges = "1,,2;";
    r.sku_array = "[]";
    r.sku_pics = "{\"\"\"\":[]}";
    r.amount_on_sale = "8";
    r.category_id = "1031";
    r.send_goods_id = "77";
    r.freight_template_id = "66";
    r.term_offer_process = "180";
    r.sku_trade_supported = "1";
    r.sku_props = ";";
    r.description = "<p>a|*|b</p>";
    r.picture_field = "n:1:0:|;";
    return r;
}

TEST(PackageRow, ListingAssistantLayout) {
    // In this layout the offer id is written as 0 rather than 521, and the retail price 25.00 does
    // not appear.
    const std::string row = package_row(PackageFormat::ListingAssistant, sample_record());
    EXPECT_EQ(
        row,
        "0\t|*|标题|*|\t1031\t|*|n:1:0:|;|*|\t77\t66\t180\t|*|<p>a|*|b</p>|*|\t|*||*|\t"
        "|*|{\"\"1\"\":\"\"x\"\"}|*|\t0\t|*|[]|*|\t|*|{\"\"\"\":[]}|*|\t0.5\t10\t8\t1,,2;\t0\t1\t0\t1\t1\t0\t0\t0\r\n"_gbk);
    // Splitting on tabs gives 25 fields, one for each column named in the listing header checked
    // further down.
    EXPECT_EQ(common::split_text(row, "\t").size(), 25u);
}

TEST(PackageRow, TaobaoAssistantLayout) {
    const std::string row = package_row(PackageFormat::TaobaoAssistant5, sample_record());
    // Here the offer id 521 and the retail price 25.00 do appear, and empty text fields still
    // carry their markers as "|*||*|".
    EXPECT_EQ(
        row,
        "|*|标题|*|,,|*||*|,1,|*||*|,|*||*|,1,25.00,0,10,,,,,,0,,1,0,|*||*|,|*|<p>a|*|b</p>|*|,|*||*|,0,0,"
        "|*||*|,,,0,|*|n:1:0:|;|*|,|*||*|,|*|;|*|,|*||*|,|*||*|,|*||*|,|*||*|,0,521,0,2,,1,0,0,,|*||*|,,0.5,"
        "|*||*|\r\n"_gbk);
}

TEST(PackageFile, ListingAssistantBytes) {
    const std::string text = package_row(PackageFormat::ListingAssistant, sample_record());
    const std::string bytes = package_file_bytes(PackageFormat::ListingAssistant, text);
    // There must be room for at least the two-byte order mark and the two-byte closing zero unit.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
    // The body is what lies between the order mark and the closing zero unit; halving its byte
    // count gives the number of UTF-16 units.
    const std::u16string body(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 4) / 2);
    const std::string utf8 = common::utf16_to_utf8(body);
    // The three header lines end in LF alone, while the row after them keeps its CR LF.
    const std::string header =
        "appname:alizhuli;version:6.2.9.11627;loginid:qvr\n"
        "offerId\tsubject\tpostCategryId\timageList\tsendGoodsAddressId\tfreightTemplateId\ttermOfferProcess"
        "\t"
        "details\tdetails(sub)"
        "\tproductFeatureList\tcustomizedFeatureList\tskuArray\tskuPics\tproductUnitWeight\t"
        "amount\tamountOnSale\tpriceRanges\tunitPrice\tisSupportOnlineTrade\tisSupportMix\tisSkuOffer\t"
        "isSkuTradeSupported\tisProcessingOffer\tisPicAuthOffer\tisPriceAuthOffer\n"
        "产品ID\t标题\t类目\t产品图片\t发货地址\t运费设置\t有效期\t产品详情\t产品详情（sub）\t产品属性\t自定"
        "义类目属性\t"
        "SKU属性\tSKU图片\t单位重量\t供货总量\t可售数量\t价格区间\t单价\t是否支持网上交易\t是否支持混批\t是否"
        "SKU信息\t是否规格报价\t是否加工定制\t是否图片授权\t是否价格授权\n";
    const std::string& fixed_header = header;
    ASSERT_EQ(utf8.substr(0, fixed_header.size()), fixed_header);
    // The markers became quotes, also the one inside the description; the row ends in CR LF.
    EXPECT_EQ(utf8.substr(fixed_header.size()),
              "0\t\"标题\"\t1031\t\"n:1:0:|;\"\t77\t66\t180\t\"<p>a\"b</"
              "p>\"\t\"\"\t\"{\"\"1\"\":\"\"x\"\"}\"\t0\t\"[]\"\t"
              "\"{\"\"\"\":[]}\"\t0.5\t10\t8\t1,,2;\t0\t1\t0\t1\t1\t0\t0\t0\r\n");
}

// Two offers give one version line, two column-name lines and two rows.
TEST(PackageFile, TaobaoAssistantTwoOffersMakeFiveLines) {
    OfferRecord second = sample_record();
    second.offer_id = "522";
    const std::string text = package_row(PackageFormat::TaobaoAssistant5, sample_record()) +
                             package_row(PackageFormat::TaobaoAssistant5, second);
    const std::string bytes = package_file_bytes(PackageFormat::TaobaoAssistant5, text);
    const auto lines = common::split_text(bytes, "\r\n");
    ASSERT_EQ(lines.size(), 6u);  // five lines and the empty rest after the last CR LF
    // The 47 commas make 48 empty-padded fields, one for each of the 48 columns named on the next
    // line.
    EXPECT_EQ(lines[0], "version 1.00" + std::string(47, ','));
    EXPECT_EQ(
        lines[1],
        "title,cid,seller_cids,stuff_status,location_state,location_city,item_type,price,auction_increment,"
        "num,"
        "valid_thru,freight_payer,post_fee,ems_fee,express_fee,has_invoice,has_warranty,approve_status,"
        "has_showcase,list_time,description,cateProps,postage_id,has_discount,modified,upload_fail_msg,"
        "picture_status,auction_point,picture,video,skuProps,inputPids,inputValues,outer_id,propAlias,auto_"
        "fill,"
        "num_id,local_cid,navigation_type,user_name,syncStatus,is_lighting_consigment,is_xinpin,foodparame,"
        "features,item_size,item_weight,wireless_desc");
    EXPECT_EQ(lines[2],
              "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,有效期,"
              "运费承担,平邮,EMS,"
              "快递,发票,保修,放入仓库,橱窗推荐,开始时间,宝贝描述,宝贝属性,邮费模版ID,会员打折,修改时间,"
              "上传状态,图片状态,"
              "返点比例,新图片,视频,销售属性组合,用户输入ID串,用户输入名-值对,商家编码,销售属性别名,代充类型,"
              "数字ID,本地ID,"
              "宝贝分类,账户名称,宝贝状态,闪电发货,新品,食品专项,尺码库,物流体积,物流重量,无线详情"_gbk);
    // The second row carries the second offer's id, 522, between commas.
    EXPECT_NE(lines[4].find(",522,"), std::string::npos);
    EXPECT_EQ(lines[5], "");
    // Every marker in both rows, including the one inside each description, has been turned into a
    // quote.
    EXPECT_EQ(common::find_text(bytes, "|*|"), common::npos);
}

TEST(PackageFile, AnEmptyRunWritesTheHeaderAlone) {
    const std::string listing = package_file_bytes(PackageFormat::ListingAssistant, "");
    // The last four bytes are the header's final LF as a UTF-16LE unit followed by the closing
    // zero unit, so no row follows the header.
    EXPECT_EQ(listing.substr(listing.size() - 4), std::string("\n\0\0\0", 4));
    const std::string taobao = package_file_bytes(PackageFormat::TaobaoAssistant5, "");
    // Three header lines plus the empty rest after the last CR LF.
    EXPECT_EQ(common::split_text(taobao, "\r\n").size(), 4u);
}

TEST(PackageFile, WriteReplacesAtomicallyAndReportsFailure) {
    testing::TempDir folder;
    const std::string path = folder.str() + "/pack.csv";
    // A file already at the path must be replaced by the new package bytes.
    ASSERT_TRUE(common::write_file(path, "old"));
    EXPECT_TRUE(write_package(path, PackageFormat::TaobaoAssistant5, ""));
    const std::optional<std::string> bytes = common::read_file(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 12), "version 1.00");
    // A path inside a folder that does not exist makes write_package return false.
    EXPECT_FALSE(write_package(folder.str() + "/missing/pack.csv", PackageFormat::TaobaoAssistant5, ""));
}

}  // namespace
}  // namespace quorvane::generation
