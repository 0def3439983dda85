// The signed address of one offer-detail call of the open API: the path names the app key, the query
// carries the offer id and the list of fields to return, and an HMAC-SHA1 signature keyed with the app
// secret lets the gateway check that the caller holds the secret.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::generation {

// The comma-separated list of fields that every offer request asks for.
extern const std::string_view kOfferReturnFields;

// HMAC-SHA1 of the texts `message` keyed with `key` (GBK), as 40 lower-case hexadecimal digits. Each
// character of either text enters as one byte: the low 8 bits of its Unicode code point (an ASCII
// character as itself, "中" U+4E2D as 0x2D), not its GBK bytes.
std::string hmac_sha1_hex(std::string_view key, std::string_view message);

// HMAC-SHA1 over bytes taken as they are, as 40 lower-case hexadecimal digits. A key longer than the
// 64-byte block is hashed first, as the construction prescribes.
std::string hmac_sha1_hex_of_bytes(std::string_view key, std::string_view message);

// The bytes a text enters the signature as: one byte per character, the low 8 bits of its code point.
std::string signing_bytes(std::string_view gbk_text);

// The text the signature is computed over for an offer request: the API path with the app key, then the
// parameters' names and values in ascending order of their names, nothing between them.
std::string offer_signing_text(std::string_view offer_id, std::string_view appkey);

// The complete request address: "http://" + gateway_host + "/openapi/" + API path with the app key, the
// query offerId=..&returnFields=..&_aop_responseFormat&_aop_signature=.. with the signature in upper-case
// hexadecimal. Values are sent as they are (no percent-encoding), so an offer id keeps its blanks.
// `gateway_host` may include a port ("127.0.0.1:8790").
std::string build_signed_offer_address(std::string_view offer_id, std::string_view appkey,
                                       std::string_view appsecret, std::string_view gateway_host);

}  // namespace quorvane::generation
