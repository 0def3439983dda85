#include "generation/signing.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::generation {
namespace {

// The HMAC-SHA1 test vectors of RFC 2202, section 3.
TEST(HmacSha1Hex, Rfc2202Vectors) {
    struct Case {
        std::string key;
        std::string message;
        std::string digest;
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14"
                     "\x15\x16\x17\x18\x19",
                     25),
         std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hmac_sha1_hex_of_bytes(c.key, c.message), c.digest) << c.message;
    }
}

// Each character of key and message enters as the low 8 bits of its code point, not as its GBK bytes.
TEST(HmacSha1Hex, CharactersEnterAsTheLowByteOfTheirCodePoint) {
    struct Case {
        std::string key, message, digest;
    };
    const Case cases[] = {
        // "密钥" is U+5BC6 U+94A5 -> C6 A5; "中" is U+4E2D -> 2D (its GBK bytes D6 D0 give 494de13e...)
        {"\xC3\xDC\xD4\xBF", "offer\xD6\xD0", "08ce7d55a503adbce59516a20b748bef876077a5"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hmac_sha1_hex(c.key, c.message), c.digest) << c.message;
    }
    EXPECT_EQ(signing_bytes("a\x80\xD6\xD0"), "a\xAC\x2D");  // the euro sign is U+20AC
}

TEST(HmacSha1Hex, EmptyKeyIsAValidKey) {
    // HMAC over an all-zero block key; computed independently.
    EXPECT_EQ(hmac_sha1_hex("", ""), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
    EXPECT_EQ(hmac_sha1_hex_of_bytes("", ""), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
}

std::string signature_of(const std::string& address) {
    const std::string marker = "&_aop_signature=";
    const auto at = address.find(marker);
    return at == std::string::npos ? std::string() : address.substr(at + marker.size());
}

// A known answer: the signature was computed outside the program, as the HMAC-SHA1 of the signing text
// (the path with the app key, then "_aop_responseFormat", "offerId" and "returnFields" with their values)
// keyed with the app secret, and written in upper case as the address carries it.
TEST(BuildSignedOfferAddress, KnownAnswer) {
    const std::string address =
        build_signed_offer_address("520123456789", "Kq7mTzw", "s3cRetXyzQ", "gw.test:81");
    EXPECT_EQ(address,
              "http://gw.test:81/openapi/param2/1/cn.alibaba.open/offer.get/"
              "Kq7mTzw?offerId=520123456789&returnFields=" +
                  std::string(kOfferReturnFields) +
                  "&_aop_responseFormat&_aop_signature=958ACAD92FF93B72BE3AC5E7F41E596F4CA4CCD4");
    EXPECT_EQ(offer_signing_text("520123456789", "Kq7mTzw"),
              "param2/1/cn.alibaba.open/offer.get/Kq7mTzw_aop_responseFormatofferId520123456789returnFields" +
                  std::string(kOfferReturnFields));
}

TEST(BuildSignedOfferAddress, TwoCredentialsDifferOnlyInKeyAndSignature) {
    const std::string first = build_signed_offer_address("41234", "AbcdXyz", "secretOneQ", "127.0.0.1:8790");
    const std::string second = build_signed_offer_address("41234", "PqrsTuv", "secretTwoW", "127.0.0.1:8790");
    ASSERT_NE(signature_of(first), signature_of(second));

    auto without_key_and_signature = [](std::string address, const std::string& key) {
        const auto key_at = address.find("/offer.get/" + key + "?");
        EXPECT_NE(key_at, std::string::npos);
        address.erase(key_at + 11, key.size());
        address.erase(address.size() - 40);
        return address;
    };
    EXPECT_EQ(without_key_and_signature(first, "AbcdXyz"), without_key_and_signature(second, "PqrsTuv"));
}

TEST(BuildSignedOfferAddress, OfferIdBlanksAreKeptAndSigned) {
    const std::string address = build_signed_offer_address(" 41234 ", "AbcdXyz", "secretOneQ", "h");
    EXPECT_NE(address.find("?offerId= 41234 &returnFields="), std::string::npos);
    const std::string trimmed = build_signed_offer_address("41234", "AbcdXyz", "secretOneQ", "h");
    EXPECT_NE(signature_of(address), signature_of(trimmed));
    EXPECT_EQ(offer_signing_text(" 41234 ", "AbcdXyz").find("offerId 41234 returnFields"), 61u);
}

}  // namespace
}  // namespace quorvane::generation
