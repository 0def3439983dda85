/*
 * Turns a parsed offer.get answer into the text fields of an OfferRecord, and answers smaller
 * questions about such an answer: its facts, its title and what kind of answer it is. Every value
 * is read by a path below kOfferPath. Repeated elements are walked by reading the first one and
 * then removing it until none is left, so extract_offer consumes those lists. read_offer_facts
 * therefore has to run before extract_offer, because it reads the first price range.
 */
#include "generation/offer_extraction.h"

#include <string>
#include <vector>

#include "common/gbk_literal.h"
#include "common/gbk_text.h"

namespace quorvane::generation {

using namespace common::literals;

namespace {

// Two double quotes: a quote as it stands inside a quoted package field.
constexpr std::string_view Q = "\"\"";

// kOfferPath ends in "/", so `below_offer` is appended to it directly, e.g. "unit" reads the
// offer's unit element.
std::string at(const xml::XmlDocument& document, std::string_view below_offer) {
    return document.text_at(std::string(kOfferPath) + std::string(below_offer));
}

// A path that child_count cannot resolve counts as 0 children, so each list walk built on this
// simply stops.
std::int32_t count_at(const xml::XmlDocument& document, std::string_view below_offer) {
    return document.child_count(std::string(kOfferPath) + std::string(below_offer)).value_or(0);
}

// Removes the first element at the path; false when nothing was removed, which ends every list walk: a
// path can name an element that stays (the document element is never removed, and a step like "@#0"
// reaches it), and such a walk must not loop.
bool remove(xml::XmlDocument& document, std::string_view below_offer) {
    // find_number is taken before and after the removal. The removal counts only when the path
    // then resolves to another number or to none, so a path that keeps naming the same element
    // ends the walk.
    const std::string path = std::string(kOfferPath) + std::string(below_offer);
    const std::int32_t before = document.tree().find_number(path);
    return before >= 0 && document.remove_at(path) && document.tree().find_number(path) != before;
}

// An empty price becomes "0.0000" because the SKU entry writes price and retailPrice unquoted, and
// an empty value would leave nothing after the colon.
std::string or_zero_price(std::string value) {
    return value.empty() ? std::string("0.0000") : value;
}

void append_all(std::string& out, std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
        out.append(piece);
    }
}

// Produces
// {""specAttributes"":{attributes},""specId"":""spec"",""price"":p,""retailPrice"":r,""amountOnSale"":b,""saleCount"":s}
// followed by a comma. Of the values, only specId is quoted.
void append_sku_entry(std::string& out, std::string_view attributes, const std::string& spec,
                      const std::string& price, const std::string& retail, const std::string& book,
                      const std::string& sold) {
    append_all(out, {"{",
                     Q,
                     "specAttributes",
                     Q,
                     ":{",
                     attributes,
                     "},",
                     Q,
                     "specId",
                     Q,
                     ":",
                     Q,
                     spec,
                     Q,
                     ",",
                     Q,
                     "price",
                     Q,
                     ":",
                     price,
                     ",",
                     Q,
                     "retailPrice",
                     Q,
                     ":",
                     retail,
                     ",",
                     Q,
                     "amountOnSale",
                     Q,
                     ":",
                     book,
                     ",",
                     Q,
                     "saleCount",
                     Q,
                     ":",
                     sold,
                     "},"});
}

void extract_listing_assistant(xml::XmlDocument& document, std::string_view body, OfferRecord& record) {
    std::string features;
    // Each feature adds ""fid"":""value"", with a trailing comma. The fixed keys appended after
    // the loop close the object, and the last of them has no comma.
    while (count_at(document, "productFeatureList") != 0) {
        append_all(features, {Q, at(document, "productFeatureList/fid"), Q, ":", Q,
                              at(document, "productFeatureList/value"), Q, ","});
        if (!remove(document, "productFeatureList")) {
            break;
        }
    }
    std::string ranges;
    while (count_at(document, "priceRanges") != 0) {
        // Each range becomes lower bound, ",,", price, ";". For example, ranges "1-9" at 5.00 and
        // "≥10" at 4.50 give "1,,5.00;10,,4.50;".
        append_all(ranges, {price_range_lower_bound(at(document, "priceRanges/range")), ",,",
                            at(document, "priceRanges/price"), ";"});
        if (!remove(document, "priceRanges")) {
            break;
        }
    }
    // The range text is kept on its own and is also placed inside the features under key 4341.
    record.price_ranges = ranges;
    append_all(features, {Q, "4341", Q, ":", Q, ranges, Q, ","});
    append_all(features, {Q, "1459", Q, ":", Q, at(document, "unit"), Q, ","});
    append_all(features, {Q, "8021", Q, ":", Q, at(document, "retailPrice/amount"), Q});
    record.features = "{" + features + "}";

    std::string skus;
    // A skuArray element holds either nested children, each becoming one SKU whose attributes pair
    // the parent's fid/value with the child's, or its own saleCount, making it a one-level SKU.
    while (count_at(document, "skuArray") != 0) {
        while (count_at(document, "skuArray/children") != 0) {
            std::string attributes;
            append_all(attributes,
                       {Q, at(document, "skuArray/fid"), Q, ":", Q, at(document, "skuArray/value"), Q, ",", Q,
                        at(document, "skuArray/children/fid"), Q, ":", Q,
                        at(document, "skuArray/children/value"), Q});
            append_sku_entry(skus, attributes, at(document, "skuArray/children/specId"),
                             or_zero_price(at(document, "skuArray/children/price")),
                             or_zero_price(at(document, "skuArray/children/retailPrice")),
                             at(document, "skuArray/children/canBookCount"),
                             at(document, "skuArray/children/saleCount"));
            if (!remove(document, "skuArray/children")) {
                break;
            }
        }
        // Removing skuArray/saleCount makes this read empty for the current element, which ends
        // the loop after its single-level SKU.
        while (!at(document, "skuArray/saleCount").empty()) {
            std::string attributes;
            append_all(attributes,
                       {Q, at(document, "skuArray/fid"), Q, ":", Q, at(document, "skuArray/value"), Q});
            append_sku_entry(skus, attributes, at(document, "skuArray/specId"),
                             or_zero_price(at(document, "skuArray/price")),
                             or_zero_price(at(document, "skuArray/retailPrice")),
                             at(document, "skuArray/canBookCount"), at(document, "skuArray/saleCount"));
            if (!remove(document, "skuArray/saleCount")) {
                break;
            }
        }
        // Only after both inner walks does the first skuArray go, which brings the next one to the
        // front.
        if (!remove(document, "skuArray")) {
            break;
        }
    }
    record.sku_array = "[" + skus + "]";

    // The SKU pictures' element name, read from the answer's bytes as received.
    const std::string name = common::text_between(common::up_to_first_zero(body), "skuPics><", ">");
    const std::string list_path = "skuPics/" + name;
    std::string pictures;
    // Each element under the list path adds {""key"":""value""}. The key is the first child name
    // of skuPics' first child, and the value is that child's first child's text.
    while (count_at(document, list_path) != 0) {
        std::vector<std::string> names;
        document.child_names(std::string(kOfferPath) + "skuPics/@1", names);
        const std::string key = names.empty() ? std::string() : names.front();
        append_all(pictures, {"{", Q, key, Q, ":", Q, at(document, "skuPics/@1/@1"), Q, "},"});
        if (!remove(document, list_path)) {
            break;
        }
    }
    record.sku_pics.clear();
    // The entries are wrapped under the element name taken from the body, e.g. {""name"":[...]}.
    // With no skuPics the name is empty.
    append_all(record.sku_pics, {"{", Q, name, Q, ":[", pictures, "]}"});

    record.amount_on_sale = at(document, "amountOnSale");
    record.category_id = at(document, "postCategryId");
    record.send_goods_id = at(document, "sendGoodsId");
    record.freight_template_id = at(document, "freightTemplateId");
    record.term_offer_process = at(document, "termOfferProcess");
    // Only the exact text "true" gives "1"; any other text, including an absent element, gives
    // "0".
    record.sku_trade_supported = at(document, "isSkuTradeSupported") == "true" ? "1" : "0";
}

void extract_taobao_assistant(const xml::XmlDocument& document, OfferRecord& record) {
    // The SKUs of an item_get_response document, in document order. Each entry loses its leading blanks
    // (it stood at the front of the text when the text was trimmed); the text always ends with ";".
    const std::int32_t n = document.child_count("item_get_response/item/skus").value_or(0);
    std::string skus;
    for (std::int32_t k = 1; k <= n; ++k) {
        // Children are addressed by 1-based position ("@1", "@2", …), so k runs from 1 to n
        // inclusive.
        const std::string prefix = "item_get_response/item/skus/@" + std::to_string(k);
        std::string entry =
            document.text_at(prefix + "/price") + ":" + document.text_at(prefix + "/quantity") + ":" +
            document.text_at(prefix + "/outer_id") + ":" + document.text_at(prefix + "/properties") + ";";
        skus += common::trim_blanks(entry);
    }
    // For example, two SKUs give "10:5::p1;12:3::p2;;", and no SKUs give ";" alone.
    record.sku_props = skus + ";";
    record.retail_price = at(document, "retailPrice/amount");
}

}  // namespace

std::string clean_subject(std::string_view subject) {
    std::string text(subject);
    static const std::pair<std::string_view, std::string_view> kReplacements[] = {
        {"&amp;", " "}, {"amp;", ""}, {"&apos;", "'"}, {"*", " "},
        {"|", " "},     {"<", " "},   {">", " "},      {"?", " "}};
    // The order matters: "&amp;amp;" first becomes " amp;" and then " ", whereas removing "amp;"
    // first would leave "&" behind.
    for (const auto& [from, to] : kReplacements) {
        text = common::replace_all(text, from, to);
    }
    return text;
}

std::string price_range_lower_bound(std::string_view range) {
    const std::size_t dash = common::find_text(range, "-");
    // A leading "-" (dash at 0) is not taken as a separator: "-5" falls through to the "≥" search
    // and gives "" when there is no sign. "1-99" gives "1".
    if (dash != common::npos && dash > 0) {
        return std::string(range.substr(0, dash));
    }
    const std::string& at_least = "≥"_gbk;
    const std::size_t sign = common::find_last_text(range, at_least);
    // The search takes the last "≥", so "≥100" gives "100".
    return sign == common::npos ? std::string() : std::string(range.substr(sign + at_least.size()));
}

// The fallbacks run in order and stop at the first non-empty text.
OfferFacts read_offer_facts(const xml::XmlDocument& document) {
    OfferFacts facts;
    facts.price = at(document, "unitPrice");
    if (facts.price.empty()) {
        facts.price = at(document, "priceRanges/price");
    }
    if (facts.price.empty()) {
        facts.price = at(document, "retailPrice/amount");
    }
    facts.quantity = at(document, "amountOnSale");
    facts.address = at(document, "detailsUrl");
    return facts;
}

std::string offer_title(const xml::XmlDocument& document) {
    return clean_subject(at(document, "subject"));
}

OfferAnswer classify_offer_answer(const xml::XmlDocument& document) {
    // The gateway's code for an offer it does not know (or no longer shows).
    constexpr std::string_view kOfferNotFound = "1004";
    // Any msg under the document element makes this an error answer, whatever else the answer
    // holds.
    if (!document.text_at("@1/msg").empty()) {
        return document.text_at("@1/code") == kOfferNotFound ? OfferAnswer::Gone : OfferAnswer::Error;
    }
    // This check comes before the status check, so an empty document or an answer without an offer
    // reads as Error rather than Offer.
    if (at(document, "offerId").empty()) {
        return OfferAnswer::Error;
    }
    const std::string status = at(document, "offerStatus");
    // An absent status counts as published.
    return status.empty() || status == "published" ? OfferAnswer::Offer : OfferAnswer::Gone;
}

void extract_offer(xml::XmlDocument& document, std::string_view body, settings::PackageFormat format,
                   OfferRecord& record) {
    // The subject is cleaned exactly as offer_title cleans it, so the history title and the
    // package title agree.
    record.subject = clean_subject(at(document, "subject"));
    record.amount = at(document, "amount");
    record.weight_per_unit = at(document, "productUnitWeight");
    if (format == settings::PackageFormat::ListingAssistant) {
        extract_listing_assistant(document, body, record);
    } else {
        extract_taobao_assistant(document, record);
    }
}

}  // namespace quorvane::generation
