// OfferRecord: the values of one offer on its way from the open API's answer to a package row. All texts
// are GBK and empty until a stage fills them: the offer id comes from the item list, the basic values
// from the record extraction (offer_extraction.h), the description from description.h and the picture
// field from main_pictures.h; package_writer.h writes them.
#pragma once

#include <string>

namespace quorvane::generation {

struct OfferRecord {
    std::string offer_id;
    std::string subject;
    std::string amount;
    std::string weight_per_unit;
    std::string retail_price;  // Taobao Assistant 5.x only
    // Listing assistant only. The structured texts carry their double quotes already doubled.
    std::string features;
    std::string price_ranges;
    std::string sku_array;
    std::string sku_pics;
    std::string amount_on_sale;
    std::string category_id;
    std::string send_goods_id;
    std::string freight_template_id;
    std::string term_offer_process;
    std::string sku_trade_supported;
    std::string sku_props;  // Taobao Assistant 5.x only
    std::string description;
    std::string picture_field;
};

// The path of the offer element in an offer.get answer, with its trailing "/".
inline constexpr std::string_view kOfferPath = "rsp/Responses/Response/Result/result/toReturn/";

}  // namespace quorvane::generation
