/*
 * Builds the signed request address for one offer-detail call. The signing text joins the API path
 * with the app key and the sorted parameters, and HMAC-SHA1 keyed with the app secret signs it.
 * The upper-cased hex signature is then appended to the unencoded query. Both the key and the
 * message enter the HMAC through signing_bytes, one byte per UTF-16 unit.
 */
#include "generation/signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "generation/picture_helpers.h"

namespace quorvane::generation {

const std::string_view kOfferReturnFields =
    "offerId,isPrivate,privateProperties,detailsUrl,type,tradeType,postCategryId,offerStatus,memberId,"
    "subject,details,qualityLevel,imageList,productFeatureList,isOfferSupportOnlineTrade,tradingType,"
    "isSupportMix,unit,priceUnit,amount,amountOnSale,saledCount,retailPrice,unitPrice,priceRanges,"
    "termOfferProcess,freightTemplateId,sendGoodsId,productUnitWeight,freightType,isSkuOffer,"
    "isSkuTradeSupported,skuArray,gmtCreate,gmtModified,gmtLastRepost,gmtApproved,gmtExpire,skuPics";

namespace {

constexpr std::string_view kOfferApiPath = "param2/1/cn.alibaba.open/offer.get/";

}  // namespace

std::string signing_bytes(std::string_view gbk_text) {
    // Pure ASCII text is passed through unchanged, which gives the same bytes the conversion
    // would.
    const bool ascii = std::all_of(gbk_text.begin(), gbk_text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        return std::string(gbk_text);
    }
    std::string bytes;
    // Each UTF-16 unit keeps only its low byte, so "a中" signs as 0x61 0x2D. A character outside
    // the basic plane yields two bytes, one per surrogate.
    for (const char16_t unit : common::gbk_to_utf16(gbk_text)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

std::string hmac_sha1_hex(std::string_view key, std::string_view message) {
    return hmac_sha1_hex_of_bytes(signing_bytes(key), signing_bytes(message));
}

std::string hmac_sha1_hex_of_bytes(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    // An empty key is passed as a valid pointer: HMAC treats a null key as "reuse the previous key".
    static const unsigned char kNoKey = 0;
    const void* key_bytes = key.empty() ? static_cast<const void*>(&kNoKey) : key.data();
    if (HMAC(EVP_sha1(), key_bytes, static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &digest_length) == nullptr) {
        // A failing HMAC call gives an empty string instead of a digest.
        return {};
    }
    // SHA-1 gives 20 digest bytes, so the result is 40 hex digits, lower-cased here whatever case
    // header_hex uses.
    return common::ascii_lower(
        header_hex(std::string_view(reinterpret_cast<const char*>(digest), digest_length)));
}

std::string offer_signing_text(std::string_view offer_id, std::string_view appkey) {
    std::string text;
    // Parameters follow in byte order of their names: "_aop_responseFormat" (0x5F) sorts before
    // "offerId" (0x6F), which sorts before "returnFields". The format parameter has no value, so
    // only its name enters. For offer id "1" and key "K", the text is the API path, then
    // "K_aop_responseFormatofferId1returnFields", then the field list.
    text.append(kOfferApiPath).append(appkey);
    text.append("_aop_responseFormat");
    text.append("offerId").append(offer_id);
    text.append("returnFields").append(kOfferReturnFields);
    return text;
}

std::string build_signed_offer_address(std::string_view offer_id, std::string_view appkey,
                                       std::string_view appsecret, std::string_view gateway_host) {
    const std::string signature =
        common::ascii_upper(hmac_sha1_hex(appsecret, offer_signing_text(offer_id, appkey)));
    std::string address = "http://";
    address.append(gateway_host).append("/openapi/").append(kOfferApiPath).append(appkey);
    address.append("?offerId=").append(offer_id);
    address.append("&returnFields=").append(kOfferReturnFields);
    address.append("&_aop_responseFormat&_aop_signature=").append(signature);
    return address;
}

}  // namespace quorvane::generation
