// The configuration endpoint and the open-API gateway of the sim.
#include <gtest/gtest.h>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "credentials/credential_bootstrap.h"
#include "generation/signing.h"
#include "support/sim_client.h"
#include "xml/xml_document.h"

namespace quorvane::testing {
namespace {

std::string target_of(const std::string& address) {
    return address.substr(address.find('/', std::string("http://").size()));
}

// Collects the offer ids of pages 1 to 3 of one shop's list, in page order. Ids on later pages are
// never read, so callers that index into the result rely on the first three pages holding enough
// offers.
std::vector<std::string> shop_offer_ids(const SimProcess& sim, int shop) {
    std::vector<std::string> ids;
    for (int page = 1; page <= 3; ++page) {
        const Reply reply = sim_get(sim, sim.host("shop" + std::to_string(shop)),
                                    "/page/offerlist.htm?&pageNum=" + std::to_string(page));
        // Only the text before "pagination" counts, so an offer shown after the pager is left out.
        // If the marker is missing, find gives npos and the whole body is kept.
        const std::string text = reply.body.substr(0, reply.body.find("pagination"));
        for (const std::string& id : offer_ids_in(text)) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Signs an offer request with the pair and sends only its path and query to the main host, so the
// gateway checks the signature exactly as the builder wrote it.
Reply fetch_offer(const SimProcess& sim, const std::string& id, const Pair& pair) {
    return sim_get(
        sim, sim.main_host(),
        target_of(generation::build_signed_offer_address(id, pair.appkey, pair.appsecret, sim.main_host())));
}

TEST(SimGateway, CredentialDocumentRestoresToWorkingPairs) {
    SimProcess sim({"--credentials", "4", "--seed", "11"});
    ASSERT_TRUE(sim.running());
    // A doubled slash (base address ending in "/" joined with "/logo.xml") reaches the same document.
    EXPECT_EQ(sim_get(sim, sim.main_host(), "//logo.xml").body,
              sim_get(sim, sim.main_host(), "/logo.xml").body);

    // The pairs are read back through the test support's restore, and each one must work for a
    // real offer request below.
    const std::vector<Pair> pairs = restored_credentials(sim);
    ASSERT_EQ(pairs.size(), 4u);
    // Every pair requests the same offer of shop 1, so a failure points at the pair, not at the
    // offer.
    const std::string offer = shop_offer_ids(sim, 1).at(0);
    for (const Pair& pair : pairs) {
        // Each restored key has 7 characters and each secret has 10.
        ASSERT_EQ(pair.appkey.size(), 7u);
        ASSERT_EQ(pair.appsecret.size(), 10u);
        for (const std::string* value : {&pair.appkey, &pair.appsecret}) {
            // At least one letter beyond a–f must appear, so neither value is a plain hexadecimal
            // string.
            EXPECT_NE(value->find_first_of("ghijklmnopqrstuvwxyzGHIJKLMNOPQRSTUVWXYZ"), std::string::npos)
                << *value;
        }
        const Reply reply = fetch_offer(sim, offer, pair);
        EXPECT_NE(reply.body.find("<offerId>" + offer + "</offerId>"), std::string::npos)
            << reply.body.substr(0, 300);
    }
    // The stored texts are not the values themselves.
    const std::string document = sim_get(sim, sim.main_host(), "/logo.xml").body;
    // The first key, wrapped in double quotes, must not appear anywhere in the configuration
    // document.
    EXPECT_EQ(document.find("\"" + pairs[0].appkey + "\""), std::string::npos);
}

TEST(SimGateway, AnswersOfferOrErrorDocument) {
    // Three pairs, one of them marked bad. The cases below expect pairs[0] to be the rejected one
    // (code 1003) and treat pairs[1] and pairs[2] as accepted.
    SimProcess sim({"--credentials", "3", "--bad-credentials", "1"});
    ASSERT_TRUE(sim.running());
    const std::vector<Pair> pairs = restored_credentials(sim);
    ASSERT_EQ(pairs.size(), 3u);
    const std::string offer = shop_offer_ids(sim, 2).at(0);

    const Reply good = fetch_offer(sim, offer, pairs[1]);
    ASSERT_TRUE(good.answered);
    EXPECT_EQ(good.status, 200);
    // rfind with position 0 can only match at the start, so a result of 0 means the body begins
    // with the XML declaration and the response envelope.
    EXPECT_EQ(
        good.body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsp><Responses><Response><Result>", 0),
        0u);
    EXPECT_NE(good.body.find("<result><toReturn><offerId>" + offer + "</offerId>"), std::string::npos);

    struct Case {
        const char* what;
        std::string address;
        std::string code;
    };
    Pair wrong_secret = pairs[1];
    // Changes the first character of the secret to one it surely differs from: 'x' becomes 'y',
    // and anything else becomes 'x'.
    wrong_secret.appsecret[0] = wrong_secret.appsecret[0] == 'x' ? 'y' : 'x';
    std::string tampered =
        generation::build_signed_offer_address(offer, pairs[1].appkey, pairs[1].appsecret, "h");
    // Swaps the signed offer id, which follows the 8 characters of "offerId=", for the second
    // offer of the same shop while keeping the signature. The gateway must then see a signature
    // that no longer matches the request.
    tampered.replace(tampered.find("offerId=") + 8, offer.size(), shop_offer_ids(sim, 2).at(1));
    // An offer id with Chinese characters: signed with each character as the low byte of its code point; a
    // signature over its GBK bytes is not the gateway's.
    const std::string chinese_id = common::utf8_to_gbk("中文12");
    const std::string signed_by_code_points =
        generation::build_signed_offer_address(chinese_id, pairs[2].appkey, pairs[2].appsecret, "h");
    std::string signed_by_gbk_bytes = signed_by_code_points;
    // Everything after the 15 characters of "_aop_signature=" is replaced by the upper-case
    // HMAC-SHA1 hex of the GBK signing text. The rest of the address stays as signed by code
    // points.
    signed_by_gbk_bytes.replace(
        signed_by_gbk_bytes.find("_aop_signature=") + 15, std::string::npos,
        common::ascii_upper(generation::hmac_sha1_hex_of_bytes(
            pairs[2].appsecret, generation::offer_signing_text(chinese_id, pairs[2].appkey))));
    // Each case pairs an address with its expected error code: 1001 for an unknown key, 1002 for a
    // signature that does not match, 1003 for the rejected credential, and 1004 for an offer the
    // gateway does not know. The 1004 cases include a validly signed Chinese id and an id with a
    // leading blank.
    const Case cases[] = {
        {"Chinese offer id", signed_by_code_points, "1004"},
        {"Chinese offer id signed over its GBK bytes", signed_by_gbk_bytes, "1002"},
        {"wrong secret",
         generation::build_signed_offer_address(offer, wrong_secret.appkey, wrong_secret.appsecret, "h"),
         "1002"},
        {"signed for another offer", tampered, "1002"},
        {"unknown key", generation::build_signed_offer_address(offer, "Zzzzzzz", pairs[1].appsecret, "h"),
         "1001"},
        {"rejected credential",
         generation::build_signed_offer_address(offer, pairs[0].appkey, pairs[0].appsecret, "h"), "1003"},
        {"unknown offer",
         generation::build_signed_offer_address("123", pairs[2].appkey, pairs[2].appsecret, "h"), "1004"},
        {"offer id with blanks",
         generation::build_signed_offer_address(" " + offer, pairs[2].appkey, pairs[2].appsecret, "h"),
         "1004"},
    };
    for (const Case& c : cases) {
        // A blank or a byte above 0x7F cannot stand in a request line; clients send it as %XX, which the
        // gateway decodes before it checks the signature.
        std::string target;
        // Blanks become %20 first. Then each byte at or above 0x80 becomes '%' followed by the
        // upper-case hex digits of its high and low nibble, so 0xC1 gives "%C1". ASCII bytes pass
        // through unchanged.
        for (const char byte : common::replace_all(target_of(c.address), " ", "%20")) {
            const auto value = static_cast<unsigned char>(byte);
            if (value >= 0x80) {
                static const char kHex[] = "0123456789ABCDEF";
                target += '%';
                target += kHex[value >> 4];
                target += kHex[value & 0xF];
            } else {
                target += byte;
            }
        }
        const Reply reply = sim_get(sim, sim.main_host(), target);
        // Every case must answer with an error document that starts with the declaration and the
        // expected code, and that closes its message element.
        EXPECT_EQ(reply.body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error_response><code>" +
                                       c.code + "</code><msg>",
                                   0),
                  0u)
            << c.what << ": " << reply.body;
        EXPECT_NE(reply.body.find("</msg></error_response>"), std::string::npos) << c.what;
    }
}

TEST(SimGateway, OfferDocumentsCarryEveryElementTheGenerationReads) {
    SimProcess sim({"--seed", "5"});
    ASSERT_TRUE(sim.running());
    const Pair pair = restored_credentials(sim).at(0);
    // The bodies of every offer of shops 1 to 4 (first three list pages each) are joined into one
    // string. Each expected piece therefore has to occur in at least one document, not in all of
    // them.
    std::string all;
    for (int shop = 1; shop <= 4; ++shop) {
        for (const std::string& id : shop_offer_ids(sim, shop)) {
            all += fetch_offer(sim, id, pair).body;
        }
    }
    // Every element the record, description and picture stages read, and the variety they must handle.
    const char* expected[] = {"<subject>",
                              "<amount>",
                              "<productUnitWeight>",
                              "<productFeatureList><fid>",
                              "<value>",
                              "<priceRanges><range>1-99</range><price>",
                              "<range>≥100</range>",
                              "<unit>",
                              "<retailPrice><amount>",
                              "<skuArray><fid>",
                              "<children><fid>",
                              "<specId>",
                              "<canBookCount>",
                              "<saleCount>",
                              "<saleCount></saleCount>",
                              "<skuPics><color><c3216_0>",
                              "<skuPics><颜色>",
                              "<amountOnSale>",
                              "<postCategryId>",
                              "<sendGoodsId>",
                              "<freightTemplateId>",
                              "<termOfferProcess>",
                              "<isSkuTradeSupported>true<",
                              "<isSkuTradeSupported>false<",
                              "<isSkuTradeSupported>True<",
                              "<details><![CDATA[<p",
                              "<details>&lt;p",
                              "&amp;nbsp;",
                              "&amp;ldquo;",
                              "&quot;https://",
                              "_.webp",
                              "background=",
                              "&lt;a href=",
                              "taobao",
                              ".pics.localhost",
                              "图片",
                              "<imageList><size310x310URL>",
                              "<originalImageURI>http://",
                              "&amp;",
                              "&apos;",
                              "*",
                              "|",
                              "<subject><![CDATA[",
                              "?"};
    for (const char* piece : expected) {
        EXPECT_NE(all.find(piece), std::string::npos) << piece;
    }
}

TEST(SimGateway, TheProgramsReadersUnderstandTheDocuments) {
    SimProcess sim({"--seed", "8", "--credentials", "2"});
    ASSERT_TRUE(sim.running());
    // The configuration address as the program builds it, with its doubled slash.
    const Reply logo = sim_get_address(sim, credentials::credential_document_address(sim.config_base()));
    const credentials::CredentialPool pool = credentials::read_credential_document(logo.body);
    const std::vector<Pair> pairs = restored_credentials(sim);
    // The reader must give the same pairs, in the same order, as the test support's restore.
    ASSERT_EQ(pool.size(), pairs.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        EXPECT_EQ(pool[i].appkey, pairs[i].appkey);
        EXPECT_EQ(pool[i].appsecret, pairs[i].appsecret);
    }

    // The element path of the offer fields inside the success envelope.
    const std::string prefix = "rsp/Responses/Response/Result/result/toReturn/";
    for (const std::string& id : shop_offer_ids(sim, 1)) {
        xml::XmlDocument document;
        ASSERT_TRUE(document.load(fetch_offer(sim, id, pairs[0]).body, true, true)) << id;
        // An offer document has no text at "@1/msg". The error document below carries the
        // gateway's message at that path.
        EXPECT_EQ(document.text_at("@1/msg"), "");
        EXPECT_EQ(document.text_at(prefix + "offerId"), id);
        EXPECT_FALSE(document.text_at(prefix + "subject").empty()) << id;
        EXPECT_FALSE(document.text_at(prefix + "details").empty()) << id;
        EXPECT_FALSE(document.text_at(prefix + "priceRanges/price").empty()) << id;
        // retailPrice only has to exist; it may have any number of children.
        EXPECT_TRUE(document.child_count(prefix + "retailPrice").has_value()) << id;
    }
    xml::XmlDocument error;
    // Offer "1" is unknown to the gateway, so a validly signed request for it yields the error
    // document.
    ASSERT_TRUE(error.load(fetch_offer(sim, "1", pairs[0]).body, true, true));
    EXPECT_EQ(error.text_at("@1/msg"), "offer not found: 1");
}

TEST(SimGateway, SameSeedGivesTheSameBytes) {
    // Two processes share seed 42 and a third uses 43. The same request must give identical bytes
    // from the first two and different bytes from the third.
    SimProcess first({"--seed", "42"});
    SimProcess second({"--seed", "42"});
    SimProcess other({"--seed", "43"});
    ASSERT_TRUE(first.running() && second.running() && other.running());
    const std::vector<Pair> pairs = restored_credentials(first);
    // The third offer of shop 3, taken from the first process; the same request is then sent to
    // all three.
    const std::string offer = shop_offer_ids(first, 3).at(2);
    const std::string targets[] = {
        "/logo.xml",
        target_of(generation::build_signed_offer_address(offer, pairs[0].appkey, pairs[0].appsecret, "h")),
    };
    for (const std::string& target : targets) {
        // Each body passes through without_port with the process that served it before the bodies
        // are compared.
        const std::string a = without_port(first, sim_get(first, first.main_host(), target).body);
        const std::string b = without_port(second, sim_get(second, second.main_host(), target).body);
        // Requiring a non-empty first body keeps two empty replies from passing as equal.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b) << target;
        EXPECT_NE(a, without_port(other, sim_get(other, other.main_host(), target).body)) << target;
    }
    // A list page and a picture of shop 2 are compared only between the two processes with the
    // same seed.
    for (const char* page : {"/page/offerlist.htm?&pageNum=2", "/img/main/1_0.png"}) {
        EXPECT_EQ(without_port(first, sim_get(first, first.host("shop2"), page).body),
                  without_port(second, sim_get(second, second.host("shop2"), page).body))
            << page;
    }
}

}  // namespace
}  // namespace quorvane::testing
