#include <gtest/gtest.h>

#include <set>

#include "api_documents.h"
#include "catalogue.h"
#include "pictures.h"
#include "sim_options.h"
#include "xml/xml_document.h"

namespace quorvane::sim {
namespace {

TEST(SimOptions, ParsesFlagsAndRejectsBadOnes) {
    std::string error;
    const auto options = parse_sim_options({"--port", "0", "--seed=7", "--faults", "reset=0.1,badxml=0.25",
                                            "--gallery-pictures", "3", "--quiet", "--lock-after", "5"},
                                           error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->seed, 7u);
    EXPECT_DOUBLE_EQ(options->api_faults.reset, 0.1);
    EXPECT_DOUBLE_EQ(options->picture_faults.reset, 0.1);
    EXPECT_DOUBLE_EQ(options->api_faults.badxml, 0.25);
    EXPECT_EQ(options->gallery_pictures, 3);
    EXPECT_FALSE(options->description_pictures);
    EXPECT_TRUE(options->quiet);
    EXPECT_EQ(options->lock_after, 5);
    EXPECT_EQ(parse_sim_options({}, error)->port, 8790);

    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"},
        {"--port"},
        {"--faults", "reset=2"},
        {"--faults", "reset=0.6,hang=0.6"},
        {"--faults", "slow=0.1"},
        {"--credentials", "2", "--bad-credentials", "3"},
        {"--threads", "8"},
        {"--shops", "x"},
        {"--unknown"},
    };
    for (const auto& arguments : bad) {
        error.clear();
        EXPECT_FALSE(parse_sim_options(arguments, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(SimCredentials, StoredValuesRestoreByTheProgramsRule) {
    // The program restores a value of length L stored with count k as its last L - k bytes followed by
    // its first k bytes.
    auto restore = [](const std::string& stored, std::size_t k) {
        return stored.substr(k) + stored.substr(0, k);
    };
    EXPECT_EQ(rotate_for_storage("ABCDEFG", 3), "EFGABCD");
    EXPECT_EQ(restore(rotate_for_storage("ABCDEFG", kAppkeyRotation), kAppkeyRotation), "ABCDEFG");
    EXPECT_EQ(restore(rotate_for_storage("0123456789", kAppsecretRotation), kAppsecretRotation),
              "0123456789");
}

TEST(SimCatalogue, DeterministicWithTheShapesTheTestsNeed) {
    std::string error;
    const SimOptions options = *parse_sim_options({"--seed", "4"}, error);
    const Catalogue first(options, 8790), second(options, 8790);
    ASSERT_EQ(first.offers().size(), second.offers().size());
    for (std::size_t i = 0; i < first.offers().size(); ++i) {
        EXPECT_EQ(offer_document(first, first.offers()[i]), offer_document(second, second.offers()[i]));
    }
    std::set<std::string> ids;
    for (const Offer& offer : first.offers()) {
        EXPECT_TRUE(ids.insert(offer.id).second) << offer.id;
        EXPECT_LE(offer.gallery.size(), 8u);
    }
    ASSERT_EQ(first.shops().size(), 6u);
    EXPECT_GT(first.shops()[4].page_count(), 35);
    EXPECT_TRUE(first.shops()[5].offers.empty());
    for (const Credential& credential : first.credentials()) {
        EXPECT_EQ(credential.appkey.size(), 7u);
        EXPECT_EQ(credential.appsecret.size(), 10u);
    }
}

TEST(SimDocuments, MalformedAnswerYieldsNoOffer) {
    std::string error;
    const Catalogue catalogue(*parse_sim_options({"--shops", "1"}, error), 8790);
    const Offer& offer = catalogue.offers().front();
    xml::XmlDocument good, bad;
    ASSERT_TRUE(good.load(offer_document(catalogue, offer), true, true));
    EXPECT_FALSE(good.text_at("rsp/Responses/Response/Result/result/toReturn/subject").empty());
    bad.load(malformed_offer_document(offer), true, true);
    EXPECT_EQ(bad.text_at("rsp/Responses/Response/Result/result/toReturn/subject"), "");
    EXPECT_EQ(bad.text_at("@1/msg"), "");
}

TEST(SimPictures, DistinctFilesOfEachFormat) {
    struct Case {
        PictureFormat format;
        std::string magic;
        std::string trailer;
    };
    const Case cases[] = {
        {PictureFormat::Jpeg, "\xFF\xD8\xFF\xE0", "\xFF\xD9"},
        {PictureFormat::Png, "\x89PNG\r\n\x1A\n", std::string("IEND\xAE\x42\x60\x82", 8)},
        {PictureFormat::Gif, "GIF89a", std::string("\0;", 2)},
    };
    for (const Case& c : cases) {
        const std::string one = make_picture(c.format, 1), two = make_picture(c.format, 2);
        EXPECT_EQ(one.substr(0, c.magic.size()), c.magic);
        EXPECT_EQ(one.substr(one.size() - c.trailer.size()), c.trailer);
        EXPECT_NE(one, two);
        EXPECT_EQ(one, make_picture(c.format, 1));
    }
}

}  // namespace
}  // namespace quorvane::sim
