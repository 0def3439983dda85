/*
 * Builds the simulator's UTF-8 XML answers by plain string concatenation. element() inserts its
 * content unescaped. Addresses, picture links and error messages are therefore escaped by the
 * caller, while the subject and CDATA details arrive already in markup form and go in raw.
 * offer_document nests offer_body's fixed sequence of fields under
 * rsp/Responses/Response/Result/result/toReturn. credential_document writes each credential pair
 * rotated into attributes. malformed_offer_document produces a prefix that no XML reader can
 * complete.
 */
#include "api_documents.h"

#include "markup.h"

namespace quorvane::sim {

namespace {

// No escaping happens here. A content holding '<' or '&' must already be escaped, and the name is
// used as given, even when it is non-ASCII.
std::string element(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">";
}

// fid, value and specId are always written. The four optional fields appear only when set, so an
// SKU built with gaps lacks those elements entirely. A sale count set to "" still yields an empty
// saleCount element.
std::string sku_leaf_elements(const SkuLeaf& sku) {
    std::string out = element("fid", sku.fid) + element("value", sku.value) + element("specId", sku.spec_id);
    if (sku.price) {
        out += element("price", *sku.price);
    }
    if (sku.retail_price) {
        out += element("retailPrice", *sku.retail_price);
    }
    if (sku.can_book_count) {
        out += element("canBookCount", *sku.can_book_count);
    }
    if (sku.sale_count) {
        out += element("saleCount", *sku.sale_count);
    }
    return out;
}

std::string offer_body(const Catalogue& catalogue, const Offer& offer) {
    std::string o;
    o += element("offerId", offer.id);
    o += element("isPrivate", "false");
    o += element("detailsUrl", escape_markup(catalogue.offer_address(offer)));
    o += element("type", "SALE");
    o += element("tradeType", "1");
    o += element("postCategryId", offer.category_id);
    o += element("offerStatus", "published");
    // Offer ids are 12 digits, so this gives "b2b-" followed by the id's first ten digits.
    o += element("memberId", "b2b-" + offer.id.substr(0, 10));
    // subject_xml was escaped or wrapped in CDATA when the offer was made, so it is inserted as
    // is.
    o += "<subject>" + offer.subject_xml + "</subject>";
    o += "<details>" +
         (offer.details_in_cdata ? "<![CDATA[" + offer.details_html + "]]>"
                                 : escape_markup(offer.details_html)) +
         "</details>";
    o += element("qualityLevel", "2");
    // Every gallery picture becomes one imageList entry. It holds the thumbnail address, which is
    // the escaped address plus ".310x310.jpg", and the original address.
    for (const std::string& picture : offer.gallery) {
        o += "<imageList>" + element("size310x310URL", escape_markup(picture) + ".310x310.jpg") +
             element("originalImageURI", escape_markup(picture)) + "</imageList>";
    }
    for (const auto& [fid, value] : offer.features) {
        o += "<productFeatureList>" + element("fid", fid) + element("name", "属性" + fid) +
             element("value", value) + "</productFeatureList>";
    }
    o += element("isOfferSupportOnlineTrade", "true");
    o += element("tradingType", "1");
    o += element("isSupportMix", "true");
    o += element("unit", offer.unit);
    o += element("priceUnit", "元");
    o += element("amount", offer.amount);
    o += element("amountOnSale", offer.amount_on_sale);
    o += element("saledCount", "0");
    o += "<retailPrice>" + element("amount", offer.retail_price) + element("currencyCode", "CNY") +
         "</retailPrice>";
    o += element("unitPrice", offer.price);
    for (const auto& [range, price] : offer.price_ranges) {
        o += "<priceRanges>" + element("range", range) + element("price", price) + "</priceRanges>";
    }
    o += element("termOfferProcess", offer.term_offer_process);
    o += element("freightTemplateId", offer.freight_template_id);
    o += element("sendGoodsId", offer.send_goods_id);
    o += element("productUnitWeight", offer.unit_weight);
    o += element("freightType", "T");
    // The flag is "true" as soon as either SKU level has an entry. make_offer fills at most one of
    // the two levels.
    o += element("isSkuOffer",
                 offer.one_level_skus.empty() && offer.two_level_skus.empty() ? "false" : "true");
    o += element("isSkuTradeSupported", offer.sku_trade_supported);
    // Two-level groups are written before one-level SKUs. Each group is one skuArray element with
    // its own fid and value and one children element per size.
    for (const SkuGroup& group : offer.two_level_skus) {
        o += "<skuArray>" + element("fid", group.fid) + element("value", group.value);
        for (const SkuLeaf& child : group.children) {
            o += "<children>" + sku_leaf_elements(child) + "</children>";
        }
        o += "</skuArray>";
    }
    for (const SkuLeaf& sku : offer.one_level_skus) {
        o += "<skuArray>" + sku_leaf_elements(sku) + "</skuArray>";
    }
    o += element("gmtCreate", "20240105102030000+0800");
    o += element("gmtModified", "20240301080000000+0800");
    // Written only when the offer has a picture element name. That name, "color" or a non-ASCII
    // one, wraps each key element such as c3216_0.
    if (!offer.sku_pics_name.empty()) {
        o += "<skuPics>";
        for (const auto& [key, picture] : offer.sku_pics) {
            o += "<" + offer.sku_pics_name + ">" + element(key, escape_markup(picture)) + "</" +
                 offer.sku_pics_name + ">";
        }
        o += "</skuPics>";
    }
    return o;
}

}  // namespace

// k is count modulo the length, or 0 for an empty value, since the modulus 1 avoids division by
// zero. For "abcdefg" and count 3, k=3, giving "efg"+"abcd" = "efgabcd"; the stored value then
// needs only the reverse rotation.
std::string rotate_for_storage(const std::string& value, int count) {
    const std::size_t k = static_cast<std::size_t>(count) % (value.empty() ? 1 : value.size());
    return value.substr(value.size() - k) + value.substr(0, value.size() - k);
}

// Ids are numbered from 1 in catalogue order. Credential characters are plain letters and digits,
// so the attributes need no escaping.
std::string credential_document(const Catalogue& catalogue) {
    std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"2\">\n";
    int number = 0;
    for (const Credential& credential : catalogue.credentials()) {
        ++number;
        document += "  <app id=\"" + std::to_string(number) + "\" appkey=\"" +
                    rotate_for_storage(credential.appkey, kAppkeyRotation) + "\" appsecret=\"" +
                    rotate_for_storage(credential.appsecret, kAppsecretRotation) + "\" />\n";
    }
    document += "</config>\n";
    return document;
}

std::string offer_document(const Catalogue& catalogue, const Offer& offer) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsp><Responses><Response><Result>" +
           element("success", "true") + element("total", "1") + "<result><toReturn>" +
           offer_body(catalogue, offer) + "</toReturn></result></Result></Response></Responses></rsp>";
}

// The code goes in unescaped; only the message passes through escape_markup.
std::string error_document(const std::string& code, const std::string& message) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error_response>" + element("code", code) +
           element("msg", escape_markup(message)) + "</error_response>";
}

// Only offerId is complete. After it, "<subject<<" opens a tag that never closes, the end tags do
// not match the open elements, and "</rsp" lacks its '>'.
std::string malformed_offer_document(const Offer& offer) {
    // The answer breaks off inside the subject's start tag and ends in stray markup.
    return "<?xml version=\"1.0\" "
           "encoding=\"UTF-8\"?>\n<rsp><Responses><Response><Result><result><toReturn>" +
           element("offerId", offer.id) + "<subject<<\"></Result>&</rsp";
}

}  // namespace quorvane::sim
