/*
 * Builds the two package formats' fixed headers and per-offer rows and writes package files.
 * package_row builds a row from an OfferRecord, applying price and title rules to a copy when they
 * are enabled, and wraps quoted fields in kQuoteMarker. package_file_bytes and PackageStreamWriter
 * replace those markers with '"' and put the GBK header in front. For the listing assistant they
 * also convert everything to UTF-16LE behind a byte order mark and end it with two zero bytes. The
 * stream writer must be used in order: construction writes the header, add writes each chunk, and
 * finish writes the ending and commits.
 */
#include "generation/package_writer.h"

#include <array>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "generation/price_adjustment.h"

namespace quorvane::generation {

namespace {

// The listing assistant's 25 columns and the Taobao Assistant's 48: key and title (UTF-8 here, GBK in
// the file). The keys "postCategryId" and "is_lighting_consigment" are spelled as the importers expect.
struct ColumnName {
    const char* key;
    const char* title;
};

constexpr std::array<ColumnName, 25> kListingAssistantColumns = {{
    {"offerId", "产品ID"},
    {"subject", "标题"},
    {"postCategryId", "类目"},
    {"imageList", "产品图片"},
    {"sendGoodsAddressId", "发货地址"},
    {"freightTemplateId", "运费设置"},
    {"termOfferProcess", "有效期"},
    {"details", "产品详情"},
    {"details(sub)", "产品详情（sub）"},
    {"productFeatureList", "产品属性"},
    {"customizedFeatureList", "自定义类目属性"},
    {"skuArray", "SKU属性"},
    {"skuPics", "SKU图片"},
    {"productUnitWeight", "单位重量"},
    {"amount", "供货总量"},
    {"amountOnSale", "可售数量"},
    {"priceRanges", "价格区间"},
    {"unitPrice", "单价"},
    {"isSupportOnlineTrade", "是否支持网上交易"},
    {"isSupportMix", "是否支持混批"},
    {"isSkuOffer", "是否SKU信息"},
    {"isSkuTradeSupported", "是否规格报价"},
    {"isProcessingOffer", "是否加工定制"},
    {"isPicAuthOffer", "是否图片授权"},
    {"isPriceAuthOffer", "是否价格授权"},
}};

constexpr std::array<ColumnName, 48> kTaobaoAssistantColumns = {{
    {"title", "宝贝名称"},
    {"cid", "宝贝类目"},
    {"seller_cids", "店铺类目"},
    {"stuff_status", "新旧程度"},
    {"location_state", "省"},
    {"location_city", "城市"},
    {"item_type", "出售方式"},
    {"price", "宝贝价格"},
    {"auction_increment", "加价幅度"},
    {"num", "宝贝数量"},
    {"valid_thru", "有效期"},
    {"freight_payer", "运费承担"},
    {"post_fee", "平邮"},
    {"ems_fee", "EMS"},
    {"express_fee", "快递"},
    {"has_invoice", "发票"},
    {"has_warranty", "保修"},
    {"approve_status", "放入仓库"},
    {"has_showcase", "橱窗推荐"},
    {"list_time", "开始时间"},
    {"description", "宝贝描述"},
    {"cateProps", "宝贝属性"},
    {"postage_id", "邮费模版ID"},
    {"has_discount", "会员打折"},
    {"modified", "修改时间"},
    {"upload_fail_msg", "上传状态"},
    {"picture_status", "图片状态"},
    {"auction_point", "返点比例"},
    {"picture", "新图片"},
    {"video", "视频"},
    {"skuProps", "销售属性组合"},
    {"inputPids", "用户输入ID串"},
    {"inputValues", "用户输入名-值对"},
    {"outer_id", "商家编码"},
    {"propAlias", "销售属性别名"},
    {"auto_fill", "代充类型"},
    {"num_id", "数字ID"},
    {"local_cid", "本地ID"},
    {"navigation_type", "宝贝分类"},
    {"user_name", "账户名称"},
    {"syncStatus", "宝贝状态"},
    {"is_lighting_consigment", "闪电发货"},
    {"is_xinpin", "新品"},
    {"foodparame", "食品专项"},
    {"features", "尺码库"},
    {"item_size", "物流体积"},
    {"item_weight", "物流重量"},
    {"wireless_desc", "无线详情"},
}};

// Joins keys or titles with the separator, with no separator after the last one. With 25 columns
// that gives 24 separators.
template <std::size_t N>
std::string header_line(const std::array<ColumnName, N>& columns, bool titles, char separator) {
    std::string line;
    for (std::size_t i = 0; i < N; ++i) {
        if (i != 0) {
            line.push_back(separator);
        }
        line += titles ? columns[i].title : columns[i].key;
    }
    return line;
}

// The fixed headers as UTF-8 text.
std::string listing_assistant_header() {
    // The header lines end in "\n" while rows end in "\r\n". After the fixed first line come the
    // key line and then the title line, both tab-separated.
    return "appname:alizhuli;version:6.2.9.11627;loginid:qvr\n" +
           header_line(kListingAssistantColumns, false, '\t') + "\n" +
           header_line(kListingAssistantColumns, true, '\t') + "\n";
}

std::string taobao_assistant_header() {
    return "version 1.00" + std::string(47, ',') + "\r\n" + header_line(kTaobaoAssistantColumns, false, ',') +
           "\r\n" + header_line(kTaobaoAssistantColumns, true, ',') + "\r\n";
}

// Puts the separator before every field except the first. A quoted field is wrapped in
// kQuoteMarker, which becomes '"' only when the package bytes are written.
class RowBuilder {
  public:
    explicit RowBuilder(char separator) : separator_(separator) {}
    RowBuilder& plain(std::string_view value) {
        next();
        row_.append(value);
        return *this;
    }
    RowBuilder& quoted(std::string_view value) {
        next();
        row_.append(kQuoteMarker).append(value).append(kQuoteMarker);
        return *this;
    }
    // Moves the row out, so finish is called once per builder.
    std::string finish() { return std::move(row_) + "\r\n"; }

  private:
    void next() {
        if (fields_++ != 0) {
            row_.push_back(separator_);
        }
    }
    char separator_;
    int fields_ = 0;
    std::string row_;
};

// Its 25 fields follow kListingAssistantColumns one for one. For example, offerId gets "0",
// imageList gets picture_field and isSkuTradeSupported gets sku_trade_supported.
std::string listing_assistant_row(const OfferRecord& r) {
    RowBuilder row('\t');
    row.plain("0").quoted(r.subject).plain(r.category_id).quoted(r.picture_field).plain(r.send_goods_id);
    row.plain(r.freight_template_id).plain(r.term_offer_process).quoted(r.description).quoted("");
    row.quoted(r.features).plain("0").quoted(r.sku_array).quoted(r.sku_pics).plain(r.weight_per_unit);
    row.plain(r.amount).plain(r.amount_on_sale).plain(r.price_ranges).plain("0").plain("1").plain("0");
    row.plain("1").plain(r.sku_trade_supported).plain("0").plain("0").plain("0");
    return row.finish();
}

// The trailing counts are 1-based column positions in kTaobaoAssistantColumns: retail_price lands
// in price (8), description in 21, picture_field in picture (29), offer_id in num_id (37) and
// weight_per_unit in item_weight (47).
std::string taobao_assistant_row(const OfferRecord& r) {
    RowBuilder row(',');
    row.quoted(r.subject).plain("").quoted("").plain("1").quoted("").quoted("").plain("1");        // 1-7
    row.plain(r.retail_price).plain("0").plain(r.amount).plain("").plain("").plain("").plain("");  // 8-14
    row.plain("").plain("0").plain("").plain("1").plain("0").quoted("").quoted(r.description);     // 15-21
    row.quoted("").plain("0").plain("0").quoted("").plain("").plain("").plain("0");                // 22-28
    row.quoted(r.picture_field).quoted("").quoted(r.sku_props).quoted("").quoted("").quoted("");   // 29-34
    row.quoted("").plain("0").plain(r.offer_id).plain("0").plain("2").plain("").plain("1");        // 35-41
    row.plain("0").plain("0").plain("").quoted("").plain("").plain(r.weight_per_unit).quoted("");  // 42-48
    return row.finish();
}

}  // namespace

std::string package_row(settings::PackageFormat format, const OfferRecord& record) {
    return format == settings::PackageFormat::ListingAssistant ? listing_assistant_row(record)
                                                               : taobao_assistant_row(record);
}

std::string package_row(settings::PackageFormat format, const OfferRecord& record,
                        const settings::PriceRule& rule) {
    if (!rule.enabled) {
        return package_row(format, record);
    }
    // The rule works on a copy, so the caller's record keeps its original prices.
    OfferRecord priced = record;
    apply_price_rule(rule, format, priced);
    return package_row(format, priced);
}

ListingRules::ListingRules(settings::PriceRule price_rule, settings::TitleRule title_rule)
    : price(std::move(price_rule)), title(std::move(title_rule)) {
    // The banned-word list is built only for an enabled title rule; otherwise it stays
    // default-constructed.
    if (title.enabled) {
        banned = settings::BannedWords(title.banned_words);
    }
}

std::string package_row(settings::PackageFormat format, const OfferRecord& record, const ListingRules& rules,
                        int* too_large_prices) {
    // With neither rule enabled the count is left untouched; otherwise it is written whenever the
    // pointer is given.
    if (!rules.price.enabled && !rules.title.enabled) {
        return package_row(format, record);
    }
    OfferRecord changed = record;
    const int too_large = apply_price_rule(rules.price, format, changed);
    if (too_large_prices != nullptr) {
        *too_large_prices = too_large;
    }
    if (rules.title.enabled) {
        // The title rule changes the subject, and its banned words are also taken out of the
        // description markup.
        changed.subject = settings::apply_title_rule(rules.title, rules.banned, changed.subject);
        changed.description = settings::remove_banned_from_markup(rules.banned, changed.description);
    }
    return package_row(format, changed);
}

void append_row(std::string& package_text, settings::PackageFormat format, const OfferRecord& record) {
    package_text += package_row(format, record);
}

PackageColumns package_columns(settings::PackageFormat format) {
    if (format == settings::PackageFormat::ListingAssistant) {
        // The first value is the column count taken from the table, 25 here and 48 below.
        return {kListingAssistantColumns.size(), 1, 3, 7, false, 0, 16};
    }
    return {kTaobaoAssistantColumns.size(), 0, 28, 20, true, 36, 7};
}

// The header is written as UTF-8 text and converted here to GBK, the same encoding as the rows.
std::string package_header_text(settings::PackageFormat format) {
    return common::utf8_to_gbk(format == settings::PackageFormat::ListingAssistant
                                   ? listing_assistant_header()
                                   : taobao_assistant_header());
}

std::string_view main_picture_extension(settings::PackageFormat format) {
    return format == settings::PackageFormat::ListingAssistant ? ".ali" : ".tbi";
}

std::string package_file_bytes(settings::PackageFormat format, std::string_view package_text) {
    // The markers become real quotes only now. For example, a quoted subject marker + "Cup" +
    // marker becomes "Cup" in quotes.
    const std::string text = common::replace_all(package_text, kQuoteMarker, "\"");
    if (format == settings::PackageFormat::ListingAssistant) {
        // The UTF-16LE byte order mark comes first. The GBK header and text are then converted
        // separately, and two zero bytes end the file.
        std::string bytes = "\xFF\xFE";
        bytes += common::gbk_to_utf16le_bytes(package_header_text(format));
        bytes += common::gbk_to_utf16le_bytes(text);
        bytes.append(2, '\0');
        return bytes;
    }
    // The Taobao Assistant package stays GBK: header plus text, with no mark and no ending.
    return package_header_text(format) + text;
}

bool write_package(std::string_view path, settings::PackageFormat format, std::string_view package_text) {
    return common::write_file_atomically(path, package_file_bytes(format, package_text));
}

PackageStreamWriter::PackageStreamWriter(std::string_view path, settings::PackageFormat format)
    : file_(common::native_path(path)), format_(format) {
    if (format_ == settings::PackageFormat::ListingAssistant) {
        file_.append("\xFF\xFE" + common::gbk_to_utf16le_bytes(package_header_text(format_)));
    } else {
        file_.append(package_header_text(format_));
    }
}

bool PackageStreamWriter::add(std::string_view package_text) {
    const std::string text = common::replace_all(package_text, kQuoteMarker, "\"");
    // Each chunk is converted on its own, so a row must lie wholly within one chunk for its
    // markers to be replaced.
    return file_.append(
        format_ == settings::PackageFormat::ListingAssistant ? common::gbk_to_utf16le_bytes(text) : text);
}

bool PackageStreamWriter::finish() {
    // The two zero bytes must be appended before commit. If that append fails, the method returns
    // false without committing.
    if (format_ == settings::PackageFormat::ListingAssistant && !file_.append(std::string(2, '\0'))) {
        return false;
    }
    return file_.commit();
}

}  // namespace quorvane::generation
