// Offer answers of any shape go through every per-offer stage without a crash or a hang, and never put a
// file outside the package folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "generation/description.h"
#include "generation/main_pictures.h"
#include "generation/offer_extraction.h"
#include "generation/package_writer.h"
#include "support/picture_host.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

namespace fs = std::filesystem;

// Wraps an offer fragment in the rsp/Responses/Response/Result/result/toReturn envelope, so every
// stage finds the fragment on the path it reads.
std::string answer(const std::string& offer) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rsp><Responses><Response><Result><result><toReturn>" +
           offer + "</toReturn></result></Result></Response></Responses></rsp>";
}

// Each body runs through extraction, description cleaning, both picture downloads and the package
// row, once in each of the two package formats. All runs share one package folder, and the
// temporary tree is checked only at the end.
TEST(HostileAnswers, StayInsideThePackageFolder) {
    std::string many_skus;
    // Five thousand one-level SKUs make a large answer for every stage to handle.
    for (int i = 0; i < 5000; ++i) {
        many_skus += "<skuArray><fid>1</fid><value>v</value><saleCount>1</saleCount></skuArray>";
    }
    // A megabyte of description text, and a thousand pictures of twenty addresses.
    std::string big_description = "<details>" + std::string(1 << 20, 'a');
    for (int i = 0; i < 1000; ++i) {
        big_description +=
            "&lt;IMG src=&quot;http://h/" + std::to_string(i % 20) + ".jpg&quot;&gt; text text text ";
    }
    big_description += "</details>";
    // The main-picture addresses are a relative climb, a file address, an http address with dot
    // segments, and an empty address.
    const std::string pictures =
        "<imageList><originalImageURI>../../escape.jpg</originalImageURI></imageList>"
        "<imageList><originalImageURI>file:///etc/passwd</originalImageURI></imageList>"
        "<imageList><originalImageURI>http://h/../../x/../y.jpg</originalImageURI></imageList>"
        "<imageList><originalImageURI></originalImageURI></imageList>";
    // The bodies are: empty, not XML, an error response, path-like subjects and picture addresses,
    // characters that file names reject, many SKUs, a huge description, a 100000-character
    // subject, and an element name the parser cannot keep.
    const std::string bodies[] = {
        "",
        "not xml at all <<<",
        "<error_response><code>1</code><msg>bad</msg></error_response>",
        answer("<subject>../../etc</subject>" + pictures +
               "<details>&lt;IMG src=\"http://../../a/b.jpg\"&gt;&lt;IMG src=\"http://h/..%2F..%2Fx\"&gt;"
               "background=\"http://h/../../../z.gif\"</details>"),
        answer("<subject>*|?&lt;&gt;/\\.:%</subject>" + pictures),
        answer("<subject>s</subject>" + many_skus),
        answer("<subject>big</subject>" + big_description),
        answer("<subject>" + std::string(100000, 'x') + "</subject>" + pictures),
        answer("<subject>x</subject><skuPics><@#0><k>v</k></@#0></skuPics>"),
    };
    testing::TempDir root;
    const fs::path package = root.path() / "pkg";
    fs::create_directories(package);
    testing::RecordingReporter reporter;
    for (const auto format :
         {settings::PackageFormat::ListingAssistant, settings::PackageFormat::TaobaoAssistant5}) {
        for (const std::string& body : bodies) {
            xml::XmlDocument document;
            document.load(body, true, true);
            OfferRecord record;
            // The offer id itself climbs a level, so any file name built from it is also tested.
            record.offer_id = "../1";
            extract_offer(document, body, format, record);
            clean_description(document, record);
            StageContext context;
            context.reporter = &reporter;
            context.fetch_picture = testing::bytes_host(
                [](const std::string& address) { return address.size() % 2 ? "GIF89a" : ""; });
            context.package_folder = package.string();
            context.format = format;
            context.picture_failure_mode = settings::PictureFailureMode::DownloadAgainThenDelete;
            pattern::ScriptRegex matcher, chinese;
            download_description_pictures(record, context, matcher, chinese);
            download_main_pictures(document, record, context);
            // Even empty or error bodies must still give a non-empty package row.
            EXPECT_FALSE(package_row(format, record).empty());
        }
    }
    // Every path under the temporary root must start with pkg and contain no "..". A file name
    // that merely holds two dots in a row would also fail this check.
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        const fs::path relative = fs::relative(entry.path(), root.path());
        EXPECT_EQ(relative.begin()->string(), "pkg") << relative;
        EXPECT_EQ(relative.string().find(".."), std::string::npos) << relative;
    }
}

}  // namespace
}  // namespace quorvane::generation
