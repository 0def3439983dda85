// The main-picture stage: only pictures are saved (a picture that is gone is left out and the positions
// after it move up; one that brings nothing twice fails the offer), and a picture file that cannot be
// written fails the offer with a line naming the file.
#include "generation/main_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "support/picture_host.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;

// Runs twice: once with the package folder created and once without it, where the first write has
// nowhere to go.
TEST(MainPictures, APictureThatCannotBeWrittenFailsTheOffer) {
    testing::TempDir root;
    for (const bool folder_there : {true, false}) {
        SCOPED_TRACE(folder_there ? "package folder there" : "package folder missing");
        // Each round uses its own subfolder, so the first round's folder cannot help the second.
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
        // Every address answers with a GIF header, and the counter shows how many fetches the
        // stage made before stopping.
        context.fetch_picture = testing::bytes_host([&](const std::string&) {
            ++fetched;
            return std::string("GIF89a");
        });
        context.package_folder = folder;
        OfferRecord record;
        record.subject = "s";
        record.offer_id = "1";
        // The stage reports success exactly when the folder exists.
        EXPECT_EQ(download_main_pictures(document, record, context), folder_there);
        // The first 32 characters of picture_field name the first picture, and its file is that
        // name plus .tbi in the package folder.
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
            // The reporter's lines are GBK, so the expected ending is built with a _gbk literal,
            // followed by the full path and CRLF.
            EXPECT_TRUE(lines.back().ends_with(" 图片写入失败："_gbk + first_path + "\r\n")) << lines.back();
        }
    }
}

// Three pictures; the second answers as each case says. Answers are given per request, in order.
TEST(MainPictures, OnlyPicturesAreSavedAndAPictureThatFailsTwiceFailsTheOffer) {
    // A PictureAnswer is bytes plus a gone flag: a picture has bytes, gone has no bytes and the
    // flag set, and none has neither.
    const PictureAnswer picture{"GIF89a", false};
    const PictureAnswer gone{{}, true};
    const PictureAnswer none{{}, false};
    struct Case {
        const char* name;
        std::vector<PictureAnswer> second;  // the answers to the second picture's requests
        bool succeeds;
        int saved;         // picture files written
        int requests;      // to the second picture
        std::string line;  // the line about the second picture (UTF-8); empty: none
    };
    // Take "nothing, then gone" as an example: the first request gets none and the retry gets
    // gone. That makes two requests; the picture is skipped with its line, and two files are
    // saved.
    const std::vector<Case> cases = {
        {"a picture", {picture}, true, 3, 1, ""},
        {"gone (404, 410)", {gone}, true, 2, 1, " 主图不存在，已跳过：http://h/2.jpg"},
        {"nothing, then a picture", {none, picture}, true, 3, 2, ""},
        {"nothing, then gone", {none, gone}, true, 2, 2, " 主图不存在，已跳过：http://h/2.jpg"},
        {"nothing twice (a reset, a 5xx, an empty body)",
         {none, none},
         false,
         1,
         2,
         " 主图下载失败：http://h/2.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        xml::XmlDocument document;
        ASSERT_TRUE(
            document.load("<rsp><Responses><Response><Result><result><toReturn>"
                          "<imageList><originalImageURI>http://h/1.jpg</originalImageURI></imageList>"
                          "<imageList><originalImageURI>http://h/2.jpg</originalImageURI></imageList>"
                          "<imageList><originalImageURI>http://h/3.jpg</originalImageURI></imageList>"
                          "</toReturn></result></Result></Response></Responses></rsp>",
                          true, true));
        testing::RecordingReporter reporter;
        std::map<std::string, int> requests;
        std::vector<std::string> written;
        StageContext context;
        context.reporter = &reporter;
        context.written_files = &written;
        // Counts requests per address. The first and third addresses always get a picture, and
        // requests beyond a case's listed answers get none.
        context.fetch_picture = [&](const std::string& address) {
            const int n = requests[address]++;
            if (address != "http://h/2.jpg") {
                return picture;
            }
            return n < static_cast<int>(c.second.size()) ? c.second[static_cast<std::size_t>(n)] : none;
        };
        context.package_folder = folder.str();
        OfferRecord record;
        record.subject = "s";
        record.offer_id = "1";
        EXPECT_EQ(download_main_pictures(document, record, context), c.succeeds);
        EXPECT_EQ(requests["http://h/2.jpg"], c.requests);
        // written_files must list exactly the files written, and the folder listing below confirms
        // the same count on disk.
        EXPECT_EQ(static_cast<int>(written.size()), c.saved);
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            EXPECT_EQ(common::read_file(entry.path().string()), "GIF89a");
            ++files;
        }
        EXPECT_EQ(files, c.saved);
        const std::vector<std::string> lines = reporter.lines();
        int about_second = 0;
        // Only lines that mention the second address are checked. When a case expects a line there
        // must be exactly one, converted to GBK for the comparison, and otherwise none.
        for (const std::string& line : lines) {
            if (line.find("http://h/2.jpg") != std::string::npos) {
                ++about_second;
                EXPECT_TRUE(line.ends_with(common::utf8_to_gbk(c.line) + "\r\n")) << line;
            }
        }
        EXPECT_EQ(about_second, c.line.empty() ? 0 : 1);
        if (c.succeeds) {
            // Positions count the pictures saved: a picture left out moves the ones after it up.
            std::string positions;
            // Each saved entry holds ":1:" followed by a single-digit position. Collecting those
            // digits gives "012", or "01" when the second picture was left out.
            for (std::size_t at = 0; (at = record.picture_field.find(":1:", at)) != std::string::npos;
                 at += 3) {
                positions += record.picture_field[at + 3];
            }
            EXPECT_EQ(positions, c.saved == 3 ? "012" : "01");
            // Each entry is a 32-character name plus seven more characters, so two saved pictures
            // give 78 characters.
            EXPECT_EQ(record.picture_field.size(), static_cast<std::size_t>(c.saved) * (32 + 7));
        }
    }
}

// An HTTP error status is no picture, whatever its body; 404 and 410 say the picture is gone.
TEST(MainPictures, AnAnswerWithAnErrorStatusIsNoPicture) {
    using transport::RequestStatus;
    struct Case {
        RequestStatus status;
        long http_status;
        bool picture;
        bool gone;
    };
    // 200 and 304 keep the body as a picture; 404 and 410 give no bytes and mark the picture gone.
    // Every other status or unfinished request gives neither.
    const Case cases[] = {
        {RequestStatus::Completed, 200, true, false},  {RequestStatus::Completed, 304, true, false},
        {RequestStatus::Completed, 404, false, true},  {RequestStatus::Completed, 410, false, true},
        {RequestStatus::Completed, 403, false, false}, {RequestStatus::Completed, 500, false, false},
        {RequestStatus::Completed, 503, false, false}, {RequestStatus::Failed, 0, false, false},
        {RequestStatus::TimedOut, 0, false, false},    {RequestStatus::Cancelled, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(transport::status_name(c.status)) + " " + std::to_string(c.http_status));
        // The body is HTML on purpose: at this step only the status decides, not the bytes.
        const PictureAnswer answer =
            picture_answer(transport::WebFile{"<!DOCTYPE html>", c.status, c.http_status});
        EXPECT_EQ(answer.bytes, c.picture ? "<!DOCTYPE html>" : "");
        EXPECT_EQ(answer.gone, c.gone);
    }
}

}  // namespace
}  // namespace quorvane::generation
