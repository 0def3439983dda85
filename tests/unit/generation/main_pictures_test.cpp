// The main-picture stage when its files cannot be written: the offer fails with a line naming the file.
#include "generation/main_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "support/picture_host.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;

TEST(MainPictures, APictureThatCannotBeWrittenFailsTheOffer) {
    testing::TempDir root;
    for (const bool folder_there : {true, false}) {
        SCOPED_TRACE(folder_there ? "package folder there" : "package folder missing");
        const std::string folder = (root.path() / (folder_there ? "there" : "missing")).string();
        if (folder_there) {
            ASSERT_TRUE(common::make_directories(folder));
        }
        xml::XmlDocument document;
        ASSERT_TRUE(
            document.load("<rsp><Responses><Response><Result><result><toReturn>"
                          "<imageList><originalImageURI>http://h/1.jpg</originalImageURI></imageList>"
                          "<imageList><originalImageURI>http://h/2.jpg</originalImageURI></imageList>"
                          "</toReturn></result></Result></Response></Responses></rsp>",
                          true, true));
        testing::RecordingReporter reporter;
        int fetched = 0;
        StageContext context;
        context.reporter = &reporter;
        context.fetch_picture = testing::bytes_host([&](const std::string&) {
            ++fetched;
            return std::string("GIF89a");
        });
        context.package_folder = folder;
        OfferRecord record;
        record.subject = "s";
        record.offer_id = "1";
        EXPECT_EQ(download_main_pictures(document, record, context), folder_there);
        const std::string first = record.picture_field.substr(0, 32);
        const std::string first_path = folder + "/" + first + ".tbi";
        const std::vector<std::string> lines = reporter.lines();
        ASSERT_FALSE(lines.empty());
        if (folder_there) {
            EXPECT_EQ(fetched, 2);
            EXPECT_EQ(common::read_file(first_path), "GIF89a");
        } else {
            // The first picture fails: its line ends the stage, the second is never fetched.
            EXPECT_EQ(fetched, 1);
            EXPECT_TRUE(lines.back().ends_with(" 图片写入失败："_gbk + first_path + "\r\n")) << lines.back();
        }
    }
}

}  // namespace
}  // namespace quorvane::generation
