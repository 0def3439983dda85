/*
 * Tests the offer-description stage. clean_description_text rewrites entities, quotes, line breaks
 * and picture suffixes, and offer_folder_name strips path characters from a folder name.
 * download_description_pictures runs two passes over the description, one for IMG src addresses
 * and one for background addresses; each picture is fetched, saved under the offer folder, and its
 * address rewritten to a file URL. These tests use a scripted picture host and a reporter that
 * records every logged line, and they cover the failure modes, the picture-space-only option,
 * write failures and stopping. hyperlink_pass keeps, removes or replaces anchor links.
 */
#include "generation/description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "generation/picture_helpers.h"
#include "support/picture_host.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;

// Each pair is a source and its cleaned form. An ASCII comma becomes a full-width comma, and
// "&amp;nbsp;" becomes a space while "&amp;amp;" and "&apos;" stay as they are. CR and LF are
// removed, and every quote comes out doubled, so each "&quot;" becomes four quote characters.
// "&lt;" and "&gt;" are decoded, a trailing "_.webp" is cut, and https becomes http.
TEST(CleanDescription, ReplacementTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"a, b", "a， b"_gbk},
        {"x&amp;nbsp;y", "x y"},
        {"&amp;amp;", "&amp;amp;"},
        {"a\r\nb\nc", "abc"},
        {"&quot;x&quot;", "\"\"\"\"x\"\"\"\""},
        {"say \"hi\"", "say \"\"hi\"\""},
        {"&lt;p&gt;", "<p>"},
        {"&amp;ldquo;&amp;rdquo;&amp;hellip;&amp;mdash;", "“”…—"_gbk},
        {"http://h/a.jpg_.webp", "http://h/a.jpg"},
        {"https://h/a.jpg", "http://h/a.jpg"},
        {"&apos;&amp;", "&apos;&amp;"},
    };
    for (const auto& [source, cleaned] : cases) {
        EXPECT_EQ(clean_description_text(source), cleaned) << source;
    }
}

// The XML loader already turns "&lt;" and "&gt;" in the details element into angle brackets. The
// cleaning then changes only the comma, and the result lands in record.description.
TEST(CleanDescription, ReadsTheDetailsElement) {
    xml::XmlDocument document;
    document.load(
        "<rsp><Responses><Response><Result><result><toReturn><details>&lt;p&gt;a, b&lt;/p&gt;</details>"
        "</toReturn></result></Result></Response></Responses></rsp>",
        true, true);
    OfferRecord record;
    clean_description(document, record);
    EXPECT_EQ(record.description, "<p>a， b</p>"_gbk);
}

// '/', '\\', '.', '%', ' ' and ':' are removed, so ".." leaves an empty name.
TEST(OfferFolderName, RemovesSeparatorsAndDots) {
    EXPECT_EQ(offer_folder_name("../a/b\\c.d%e f:g"), "abcdefg");
    EXPECT_EQ(offer_folder_name(".."), "");
    // A "\\" that closes a double-byte character is part of it, and stays.
    EXPECT_EQ(offer_folder_name("\x81\\/\xB0\xA1."), "\x81\\\xB0\xA1");
    // A lead byte before a byte that cannot close a character stands alone, as the conversion reads it.
    EXPECT_EQ(offer_folder_name("a\x81/..\x81/etc"),
              "a\x81\x81"
              "etc");
}

// There are 126 lead bytes times 255 non-zero second bytes, and each is followed by "/..x".
TEST(OfferFolderName, TheConvertedNameNeverGainsASeparator) {
    // Every lead byte before every byte, followed by more text: the file system's name of the folder is
    // one name inside the package folder.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int next = 0; next <= 0xFF; ++next) {
            if (next == 0) {
                continue;  // no path can carry a zero byte
            }
            const std::string subject = {
                static_cast<char>(lead), static_cast<char>(next), '/', '.', '.', 'x'};
            const std::string name = offer_folder_name(subject);
            // native_path gives the name in the file system's own form. Checking that form, not
            // the GBK string, makes sure no byte pair turns into a separator or into "..".
            const std::string native = common::native_path(name).native();
            ASSERT_EQ(native.find('/'), std::string::npos)
                << std::hex << lead << " " << next << " gives " << native;
            ASSERT_NE(native, "..");
        }
    }
}

// A description-picture stage over a scripted picture host, recording every line it logs.
class DescriptionPictures : public ::testing::Test {
  protected:
    // The worker 2, row 3 and total 7 show up in every logged line as "线程：2" and "3/7". Each fetch
    // is recorded and served from the host map, and an unknown address gives empty bytes. The
    // subject "a b.c" makes the offer folder "abc" that local() expects.
    void SetUp() override {
        context.reporter = &reporter;
        context.options = &options;
        context.fetch_picture = testing::bytes_host([this](const std::string& address) {
            fetched.push_back(address);
            const auto found = host.find(address);
            return found == host.end() ? std::string() : found->second;
        });
        context.package_folder = folder.str();
        context.worker = 2;
        context.row = 3;
        context.total = 7;
        record.subject = "a b.c";
    }

    // Each call hands the stage fresh, default ScriptRegex objects.
    bool run() {
        pattern::ScriptRegex pictures, chinese;
        return download_description_pictures(record, context, pictures, chinese);
    }
    std::string local(std::string_view m, std::string_view type) const {
        return "file://" + folder.str() + "/abc/" + short_digest(m) + "." + std::string(type);
    }
    // The logged lines without their date-time text.
    std::vector<std::string> logged() const {
        std::vector<std::string> out;
        for (const std::string& line : reporter.lines()) {
            // Everything before the " 线程：" marker is the date-time text, which varies from run to
            // run.
            out.push_back(line.substr(line.find(" 线程："_gbk)));
        }
        return out;
    }

    testing::TempDir folder;
    testing::RecordingReporter reporter;
    settings::Options options;
    StageContext context;
    OfferRecord record;
    std::map<std::string, std::string> host;
    std::vector<std::string> fetched;
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0 jpeg", 9);
    const std::string gif = "GIF89a...";
};

TEST_F(DescriptionPictures, SavesPicturesAndPointsAtThem) {
    host["http://h/ok.jpg"] = jpeg;
    host["http://h/bg.gif"] = gif;
    record.description =
        "<IMG src=\"\"http://h/ok.jpg\"\" /><p background=\"\"http://H/OK.jpg\"\"></p>"
        "<table background=\"\"http://h/bg.gif\"\">";
    run();
    EXPECT_EQ(record.description, "<IMG src=\"\"" + local("h/ok.jpg", "jpg") + "\"\" /><p background=\"\"" +
                                      local("h/ok.jpg", "jpg") + "\"\"></p><table background=\"\"" +
                                      local("h/bg.gif", "gif") + "\"\">");
    EXPECT_EQ(common::read_file(folder.str() + "/abc/" + short_digest("h/ok.jpg") + ".jpg"), jpeg);
    EXPECT_EQ(logged(), (std::vector<std::string>{" 线程：2  正在下载第:3/7 个宝贝 描述图片 1/1\r\n"_gbk,
                                                  " 线程：2  正在下载第:3/7 个宝贝 描述图片 1/1\r\n"_gbk}));
}

// Mode 1 keeps a failed address and logs only progress lines, and mode 2 logs a deletion and
// removes the address. In mode 3 the expected lines show a retry line in each pass and a single
// closing line, and both addresses are removed.
TEST_F(DescriptionPictures, FailureModes) {
    struct Case {
        int mode;
        std::vector<std::string> lines;
        std::string description;
    };
    const std::string d1 = " 线程：2  正在下载第:3/7 个宝贝 描述图片 1/1\r\n"_gbk;
    const std::string head = " 线程：2  第:3/7 个宝贝 描述图片 字节集为0 "_gbk;
    const Case cases[] = {
        {1, {d1, d1}, "<IMG src=\"\"http://h/gone.jpg\"\">x background=\"\"http://h/bg.gif\"\""},
        {2,
         {d1, head + "已经删除 1/1\r\n"_gbk, d1, head + "已经删除 1/1\r\n"_gbk},
         "<IMG src=\"\"\"\">x background=\"\"\"\""},
        {3,
         {d1, head + "正在重新下载 1/1\r\n"_gbk, d1, head + "正在重新下载 1/1\r\n"_gbk,
          head + "重新下载失败===已经删除图片 1/1\r\n"_gbk},
         "<IMG src=\"\"\"\">x background=\"\"\"\""},
    };
    for (const Case& c : cases) {
        // The reporter and the description are reset for each case, so no case sees another case's
        // lines or replacements.
        reporter.clear();
        context.picture_failure_mode = static_cast<settings::PictureFailureMode>(c.mode);
        record.description = "<IMG src=\"\"http://h/gone.jpg\"\">x background=\"\"http://h/bg.gif\"\"";
        run();
        EXPECT_EQ(logged(), c.lines) << "mode " << c.mode;
        EXPECT_EQ(record.description, c.description) << "mode " << c.mode;
    }
}

// tries counts only the flaky.jpg fetches, so the first two fetches return empty bytes and the
// third returns the JPEG bytes.
TEST_F(DescriptionPictures, SecondTryOfModeThreeCanSucceed) {
    context.picture_failure_mode = settings::PictureFailureMode::DownloadAgainThenDelete;
    int tries = 0;
    context.fetch_picture = testing::bytes_host([&](const std::string& address) {
        return address == "http://h/flaky.jpg" && ++tries >= 3 ? jpeg : std::string();
    });
    record.description = "<IMG src=\"\"http://h/flaky.jpg\"\">";
    run();
    // The type probe and the first download fail, the second download succeeds; the probe named the type.
    EXPECT_EQ(record.description, "<IMG src=\"\"" + local("h/flaky.jpg", ".JPG") + "\"\">");
}

// An address outside the picture-space host is skipped: it keeps its address and its progress line
// ends with "非淘宝空间图片 已跳过". empty.jpg is not on the host, so it comes back empty, yet it still gets
// a "..JPG" file and its address is rewritten.
TEST_F(DescriptionPictures, PictureSpaceOnly) {
    options.picture_space_only = true;
    host["http://img.taobao.x/a.jpg"] = jpeg;
    record.description =
        "<IMG src=\"\"http://other.x/b.jpg\"\"><IMG src=\"\"http://img.taobao.x/empty.jpg\"\">"
        "<IMG src=\"\"http://img.taobao.x/a.jpg\"\">";
    run();
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            " 线程：2  正在下载第:3/7 个宝贝 描述图片 1/3  非淘宝空间图片 已跳过\r\n"_gbk,
                            " 线程：2  正在下载第:3/7 个宝贝 描述图片 2/3\r\n"_gbk,
                            " 线程：2  正在下载第:3/7 个宝贝 描述图片 3/3\r\n"_gbk}));
    EXPECT_EQ(record.description, "<IMG src=\"\"http://other.x/b.jpg\"\"><IMG src=\"\"" +
                                      local("img.taobao.x/empty.jpg", ".JPG") + "\"\"><IMG src=\"\"" +
                                      local("img.taobao.x/a.jpg", "jpg") + "\"\">");
    // Saved even when the download is empty.
    EXPECT_EQ(common::read_file(folder.str() + "/abc/" + short_digest("img.taobao.x/empty.jpg") + "..JPG"),
              "");
}

// The picture-space box is read as each pass begins: checking it in the middle of a pass changes nothing
// for the rest of that pass, and the next pass follows it.
TEST_F(DescriptionPictures, PictureSpaceBoxIsReadAsEachPassBegins) {
    host["http://h/a.jpg"] = jpeg;
    host["http://h/b.jpg"] = jpeg;
    host["http://h/bg.jpg"] = jpeg;
    // The wrapper keeps the SetUp fetch, so addresses are still recorded and served from the host.
    const auto fetch = context.fetch_picture;
    // The first fetch turns the option on. Both IMG pictures are still fetched twice each, which
    // is why fetched lists four entries. The background pass starts with the option on, so it
    // skips bg.jpg and never fetches it.
    context.fetch_picture = [&](const std::string& address) {
        options.picture_space_only = true;
        return fetch(address);
    };
    record.description =
        "<IMG src=\"\"http://h/a.jpg\"\"><IMG src=\"\"http://h/b.jpg\"\"><td "
        "background=\"\"http://h/bg.jpg\"\">";
    run();
    EXPECT_EQ(fetched, (std::vector<std::string>{"http://h/a.jpg", "http://h/a.jpg", "http://h/b.jpg",
                                                 "http://h/b.jpg"}));
    const std::vector<std::string> out = logged();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].find("已跳过"_gbk), std::string::npos);
    EXPECT_EQ(out[1].find("已跳过"_gbk), std::string::npos);
    EXPECT_NE(out[2].find("非淘宝空间图片 已跳过"_gbk), std::string::npos);
}

// The host answers only the percent-encoded form that keeps "&amp;", so the saved file shows the
// download used that form. local() takes the unencoded m, so the digest comes from the address as
// it stands in the text.
TEST_F(DescriptionPictures, ChineseCharactersArePercentEncodedInTheFetchOnly) {
    const std::string m = "h/图片/a&amp;b.jpg"_gbk;
    host["http://h/%CD%BC%C6%AC/a&amp;b.jpg"] = jpeg;
    record.description = "<IMG src=\"\"http://" + m + "\"\">";
    run();
    EXPECT_EQ(record.description, "<IMG src=\"\"" + local(m, ".JPG") + "\"\">");
    // The type probe removes "amp;" and keeps the characters; the download encodes them and keeps "amp;".
    EXPECT_EQ(fetched,
              (std::vector<std::string>{"http://h/图片/a&b.jpg"_gbk, "http://h/%CD%BC%C6%AC/a&amp;b.jpg"}));
}

// A picture file that cannot be created (its offer folder is blocked by a file, or a folder stands where
// the file goes) fails the stage with its line at once; the pictures before it stay, none after it is
// fetched.
TEST_F(DescriptionPictures, APictureThatCannotBeWrittenFailsTheOffer) {
    // In the first case a plain file takes the offer folder's path, so the first picture already
    // fails and nothing is written. In the second case a folder sits at the second picture's path,
    // so the first picture is written and the second fails. In both cases run returns false and
    // "3.gif" is never fetched.
    host["http://h/1.jpg"] = jpeg;
    host["http://h/2.gif"] = gif;
    host["http://h/3.gif"] = gif;
    const std::string offer_folder = folder.str() + "/abc";
    const std::string first = offer_folder + "/" + short_digest("h/1.jpg") + ".jpg";
    const std::string second = offer_folder + "/" + short_digest("h/2.gif") + ".gif";
    struct Case {
        const char* name;
        std::function<void()> block;
        std::string failed_path;
        bool first_written;
    };
    const Case cases[] = {
        {"offer folder blocked by a file", [&] { ASSERT_TRUE(common::write_file(offer_folder, "x")); }, first,
         false},
        {"a folder where the second picture goes", [&] { ASSERT_TRUE(common::make_directories(second)); },
         second, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the folder, or the blocking file, left by the previous case before blocking
        // again.
        std::filesystem::remove_all(folder.path() / "abc");
        reporter.clear();
        fetched.clear();
        // An ASSERT that fails inside block returns only from that lambda, not from the test.
        c.block();
        record.description =
            "<IMG src=\"\"http://h/1.jpg\"\"><IMG src=\"\"http://h/2.gif\"\">"
            "<IMG src=\"\"http://h/3.gif\"\">";
        EXPECT_FALSE(run());
        const std::vector<std::string> lines = reporter.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().ends_with(" 图片写入失败："_gbk + c.failed_path + "\r\n")) << lines.back();
        EXPECT_EQ(common::read_file(first).has_value(), c.first_written);
        for (const std::string& address : fetched) {
            EXPECT_EQ(address.find("3.gif"), std::string::npos);
        }
    }
}

// Because stopped returns true from the start, the stage neither logs nor fetches anything.
TEST_F(DescriptionPictures, AStoppedRunLogsAndWritesNothing) {
    host["http://h/ok.jpg"] = jpeg;
    context.stopped = [] { return true; };
    record.description = "<IMG src=\"\"http://h/ok.jpg\"\">";
    run();
    EXPECT_TRUE(reporter.lines().empty());
    EXPECT_TRUE(fetched.empty());
}

// Generated small descriptions with repeated, case-varied and prefix-sharing picture addresses in img tags
// and background attributes, GBK text around them, and a host on which the addresses holding "x" fail: the
// pass gives the description that replacing each picture's address at its turn gives, in every failure
// mode, and logs and fetches the same whatever the replacements.
TEST_F(DescriptionPictures, ReplacementsAgreeWithReplacingAtEachPicture) {
    // The same linear congruential step as the other generated tests, with a fixed seed, so every
    // run replays the same 150 rounds.
    unsigned seed = 5;
    const auto next = [&seed](std::size_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 16) % below);
    };
    const std::string addresses[] = {"h/a.jpg",        "H/A.JPG",  "h/a.jpg.jpg",  "h/x.jpg",
                                     "h/X.JPG",        "h/ax.gif", "h/图.jpg"_gbk, "h/\x81\x41.jpg",
                                     "h/\x81\x61.jpg", "x",        "h/a"};
    const std::string text[] = {"中文"_gbk, " ", "\x81\x41", "<p>", "h", "&amp;", ""};
    // Any address that holds 'x' or 'X' fails, including the bare "x" and "h/ax.gif". Every other
    // address returns the same four bytes, so each saved picture gets the type "jpg".
    context.fetch_picture = testing::bytes_host([](const std::string& address) {
        return address.find_first_of("xX") == std::string::npos ? std::string("\xFF\xD8\xFF\xE0", 4)
                                                                : std::string();
    });
    for (int round = 0; round < 150; ++round) {
        std::string source = text[next(std::size(text))];
        for (std::size_t n = 1 + next(6); n > 0; --n) {
            const std::string address = "http://" + addresses[next(std::size(addresses))];
            // About one picture in three is placed in a background attribute, and the rest in IMG
            // tags.
            source += next(3) == 0 ? "<td background=\"\"" + address + "\"\">"
                                   : "<IMG src=\"\"" + address + "\"\" />";
            source += text[next(std::size(text))];
        }
        // The mode is drawn from 1 to 3; 1 is KeepAddress and 3 is DownloadAgainThenDelete.
        context.picture_failure_mode = static_cast<settings::PictureFailureMode>(1 + next(3));
        // Each pass replaces every occurrence of a picture's address as soon as the picture is decided.
        std::string expected = source;
        for (const std::string_view pattern : {kPicturePattern, kBackgroundPattern}) {
            pattern::ScriptRegex matches;
            matches.create(pattern);
            std::set<std::string> removed;
            // The matches are taken once per pass, from the text as the pass begins, while
            // expected keeps changing. So an address already replaced still comes up later, and
            // replacing it again finds nothing.
            for (std::int32_t i = 1, count = matches.execute(expected); i <= count; ++i) {
                const std::string m = matches.submatch(i, 1);
                if (m.find_first_of("xX") == std::string::npos) {
                    expected = common::replace_all(expected, "http://" + m, local(m, "jpg"), true);
                } else if (context.picture_failure_mode != settings::PictureFailureMode::KeepAddress &&
                           removed.insert(common::ascii_lower(m)).second) {
                    expected = common::replace_all(expected, "http://" + m, "", true);
                }
            }
        }
        record.description = source;
        run();
        ASSERT_EQ(record.description, expected) << "round " << round << ": " << source;
    }
}

// Runs hyperlink_pass with the fixture's handling and replacement, and collects each line it logs.
class HyperlinkPass : public ::testing::Test {
  protected:
    std::vector<std::string> pass(std::string& text) {
        std::vector<std::string> logged;
        hyperlink_pass(handling, replacement, text,
                       [&](std::string_view line) { logged.emplace_back(line); });
        return logged;
    }
    settings::LinkHandling handling = settings::LinkHandling::Replace;
    std::string replacement;
};

// Keep changes nothing and logs nothing. Remove on a text with no anchor tag does the same, since
// "<abbr>" does not count as an anchor.
TEST_F(HyperlinkPass, KeepOrNoLinkChangesNothing) {
    handling = settings::LinkHandling::Keep;
    std::string text = "<a href=\"\"http://x\"\">x</a>\r\n";
    EXPECT_TRUE(pass(text).empty());
    EXPECT_EQ(text, "<a href=\"\"http://x\"\">x</a>\r\n");
    handling = settings::LinkHandling::Remove;
    std::string plain = "<abbr>no link</abbr>\r\n";
    EXPECT_TRUE(pass(plain).empty());
    EXPECT_EQ(plain, "<abbr>no link</abbr>\r\n");
}

// Anchor tags are removed in any letter case, and their inner text stays. The expected text also
// drops the opening "<abbr>" but keeps "</abbr>". A start line and an end line are logged.
TEST_F(HyperlinkPass, RemoveTakesAnchorTagsAndKeepsTheirText) {
    handling = settings::LinkHandling::Remove;
    std::string text = "<p><A HREF=\"\"http://x\"\">in</A> <abbr>t</abbr><a href=\"\"\"\">y</a></p>\r\n";
    EXPECT_EQ(pass(text), (std::vector<std::string>{"  根据设置，正在进行描述超链接处理……\r\n"_gbk,
                                                    "  描述超链接处理完毕\r\n"_gbk}));
    EXPECT_EQ(text, "<p>in t</abbr>y</p>\r\n");
}

// "$1", "\\0" and "&" are inserted as written. Every href, empty or in capitals, becomes a
// lower-case href holding the replacement.
TEST_F(HyperlinkPass, ReplacementIsLiteral) {
    handling = settings::LinkHandling::Replace;
    replacement = "http://shop/$1\\0&";
    std::string text = "<a href=\"\"http://x\"\">x</a><a HREF=\"\"\"\">y</a>\r\n";
    pass(text);
    EXPECT_EQ(text, "<a href=\"\"http://shop/$1\\0&\"\">x</a><a href=\"\"http://shop/$1\\0&\"\">y</a>\r\n");
}

}  // namespace
}  // namespace quorvane::generation
