/*
 * Tests the options settings in three parts. read_profile_string and write_profile_string work on
 * profile text. load_options fills the options page from the options file, and save_options writes
 * the page's controls back. load_settings reads the endpoint and network sections. The page is a
 * HeadlessSurface, so tests set and read check boxes, radio buttons, the combo index and text
 * boxes directly, and read the shown messages from its list. A save that stops at an invalid
 * control keeps the keys it set before the stop, while a write that fails leaves the old file as
 * it was.
 */
#include <gtest/gtest.h>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "settings/options_file.h"
#include "settings/profile_file.h"
#include "settings/settings.h"
#include "support/full_disk.h"
#include "support/headless_surface.h"
#include "support/temp_dir.h"
#include "window/options_page.h"

namespace quorvane::settings {
namespace {

using window::load_options;
using window::save_options;

using namespace common::literals;
namespace m = ui::main_window;
using ui::FlagProperty;

// Section and key names match regardless of case. Values lose surrounding spaces and double
// quotes. A key only present in another section, a missing section or empty text all read as
// empty.
TEST(ProfileFile, ReadsLikeTheProfileFunctions) {
    const std::string text =
        "; comment\r\n[dl_pic]\r\n download = 真 \r\nQCLLR=\"http://x\"\r\n\r\n[SAVE]\r\ntype=4\r\n"_gbk;
    EXPECT_EQ(read_profile_string(text, "DL_PIC", "DOWNLOAD"), "真"_gbk);
    EXPECT_EQ(read_profile_string(text, "DL_PIC", "qcllr"), "http://x");
    EXPECT_EQ(read_profile_string(text, "SAVE", "type"), "4");
    EXPECT_EQ(read_profile_string(text, "SAVE", "download"), "");
    EXPECT_EQ(read_profile_string(text, "NONE", "type"), "");
    EXPECT_EQ(read_profile_string("", "SAVE", "type"), "");
    // A lone CR ends a line as CR LF and LF do.
    const std::string cr_only = "[DL_PIC]\rfall=1\rqcl=3\r[SAVE]\rtype=4\r";
    EXPECT_EQ(read_profile_string(cr_only, "DL_PIC", "qcl"), "3");
    EXPECT_EQ(read_profile_string(cr_only, "SAVE", "type"), "4");
    // Only the rewritten key's line gets CR LF, and the other lines keep their lone CR. A new
    // section goes after the last line, with CR LF endings.
    EXPECT_EQ(write_profile_string(cr_only, "DL_PIC", "qcl", "1"),
              "[DL_PIC]\rfall=1\rqcl=1\r\n[SAVE]\rtype=4\r");
    EXPECT_EQ(write_profile_string("[A]\rx=1\r", "B", "k", "v"), "[A]\rx=1\r[B]\r\nk=v\r\n");
}

// An existing key's line is replaced in place, spelled as given (Y=9 over y=2). A new key goes
// after the section's last key line, before the blank line. A new section goes at the end, and
// "[C]" without a line end gets one before the key.
TEST(ProfileFile, WritingAKeyKeepsEveryOtherLine) {
    const std::string text = "; keep me\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n";
    EXPECT_EQ(write_profile_string(text, "a", "Y", "9"),
              "; keep me\r\n[A]\r\nx=1\r\nY=9\r\n\r\n[B]\r\nz=3\r\n");
    EXPECT_EQ(write_profile_string(text, "A", "w", "0"),
              "; keep me\r\n[A]\r\nx=1\r\ny=2\r\nw=0\r\n\r\n[B]\r\nz=3\r\n");
    EXPECT_EQ(write_profile_string(text, "C", "k", "v"), text + "[C]\r\nk=v\r\n");
    EXPECT_EQ(write_profile_string("", "C", "k", "v"), "[C]\r\nk=v\r\n");
    EXPECT_EQ(write_profile_string("[C]", "C", "k", "v"), "[C]\r\nk=v\r\n");
}

// Each test gets its own temporary directory. path() is the options file inside its "options"
// folder. write_file creates that folder first and stores the text converted from UTF-8 to GBK.
class OptionsPage : public ::testing::Test {
  protected:
    std::string path() const { return options_file_path(common::gbk_path_text(dir.path())); }
    void write_file(const std::string& utf8) {
        ASSERT_TRUE(common::make_directories(common::gbk_path_text(dir.path() / "options")));
        ASSERT_TRUE(common::write_file(path(), common::utf8_to_gbk(utf8)));
    }
    std::string stored(std::string_view section, std::string_view key) {
        return read_profile_file(path(), section, key);
    }
    bool checked(ui::ControlId control) { return surface.read_flag(control, FlagProperty::Checked); }
    // Converts the shown messages to UTF-8, so tests compare them with plain literals.
    std::vector<std::string> message_texts() {
        std::vector<std::string> texts;
        for (const auto& message : surface.messages()) {
            texts.push_back(common::gbk_to_utf8(message.text));
        }
        return texts;
    }

    testing::TempDir dir;
    ui::HeadlessSurface surface;
    Options options;
};

// With no file, description pictures are off, and the space-only box is unchecked and disabled.
// The combo shows the default failure mode, and the remove-links and default-format radios are
// checked.
TEST_F(OptionsPage, WithoutAFileEveryOptionTakesItsDefault) {
    load_options(surface, path(), options);
    EXPECT_FALSE(checked(m::kDescriptionPicturesBox));
    EXPECT_FALSE(checked(m::kTaobaoSpaceOnlyBox));
    EXPECT_TRUE(surface.read_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled));
    EXPECT_EQ(surface.read_text(m::kPictureFailureCombo), "重新下载 仍失败删除"_gbk);
    EXPECT_EQ(options.picture_failure_mode, PictureFailureMode::DownloadAgainThenDelete);
    EXPECT_TRUE(checked(m::kRemoveLinksRadio));
    EXPECT_FALSE(checked(m::kKeepLinksRadio));
    EXPECT_EQ(surface.read_text(m::kLinkReplacementBox), "");
    EXPECT_TRUE(checked(m::kTaobaoAssistantRadio));
    EXPECT_FALSE(checked(m::kListingAssistantRadio));
    EXPECT_EQ(options.package_format, PackageFormat::TaobaoAssistant5);
}

TEST_F(OptionsPage, LoadTable) {
    struct Case {
        const char* file;
        bool download, taobao_only, taobao_only_disabled;
        // mode is the accepted stored fall value. The combo index is mode - 1, so 0 gives -1, and
        // the effective mode then falls back to 1.
        int mode;  // 0: unchanged (unset)
        bool keep, remove, replace;
        PackageFormat format;
        LinkHandling links;  // what the close does with the checked button (none checked: Replace)
    };
    using enum PackageFormat;
    // Only 真 turns a box on; "1" and "true" leave it off. The space-only box is enabled only when
    // download is on. qcl 1, 2 and 3 check keep, remove and replace. qcl 7 checks none, and links
    // then read as Replace. An unreadable fall such as 9 leaves mode 0. type 4 picks the listing
    // format, and "x" leaves the default.
    const Case cases[] = {
        {"[DL_PIC]\ndownload=真\ntaobao_only=真\nfall=1\nqcl=1\n[SAVE]\ntype=4\n", true, true, false, 1, true,
         false, false, ListingAssistant, LinkHandling::Keep},
        {"[DL_PIC]\ndownload=1\ntaobao_only=true\nfall=2\nqcl=3\nqcllr=http://r\n", false, false, true, 2,
         false, false, true, TaobaoAssistant5, LinkHandling::Replace},
        {"[DL_PIC]\ndownload=true\nfall=9\nqcl=7\n[SAVE]\ntype=x\n", false, false, true, 0, false, false,
         false, TaobaoAssistant5, LinkHandling::Replace},
        {"[DL_PIC]\nqcl=2\n", false, false, true, 3, false, true, false, TaobaoAssistant5,
         LinkHandling::Remove},
    };
    for (const Case& c : cases) {
        write_file(c.file);
        // A fresh surface and Options for each row, so no control state carries over from the row
        // before.
        ui::HeadlessSurface fresh;
        Options loaded;
        load_options(fresh, path(), loaded);
        SCOPED_TRACE(c.file);
        EXPECT_EQ(fresh.read_flag(m::kDescriptionPicturesBox, FlagProperty::Checked), c.download);
        EXPECT_EQ(fresh.read_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Checked), c.taobao_only);
        EXPECT_EQ(fresh.read_flag(m::kTaobaoSpaceOnlyBox, FlagProperty::Disabled), c.taobao_only_disabled);
        EXPECT_EQ(static_cast<int>(loaded.picture_failure_mode.load()), c.mode);
        EXPECT_EQ(fresh.read_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex), c.mode - 1);
        EXPECT_EQ(static_cast<int>(loaded.effective_picture_failure_mode()), c.mode == 0 ? 1 : c.mode);
        EXPECT_EQ(fresh.read_flag(m::kKeepLinksRadio, FlagProperty::Checked), c.keep);
        EXPECT_EQ(fresh.read_flag(m::kRemoveLinksRadio, FlagProperty::Checked), c.remove);
        EXPECT_EQ(fresh.read_flag(m::kReplaceLinksRadio, FlagProperty::Checked), c.replace);
        EXPECT_EQ(loaded.package_format, c.format);
        // The values a run reads as it goes follow the boxes.
        EXPECT_EQ(loaded.download_description_pictures.load(), c.download);
        EXPECT_EQ(loaded.picture_space_only.load(), c.taobao_only);
        EXPECT_EQ(loaded.link_handling.load(), c.links);
        EXPECT_EQ(loaded.link_replacement(), fresh.read_text(m::kLinkReplacementBox));
        // Without a page (the command-line program) the options come out the same.
        Options direct;
        // Checks that read_options followed by apply_options gives every field load_options gave,
        // the price rule included.
        apply_options(read_options(path()), direct);
        EXPECT_EQ(direct.picture_failure_mode.load(), loaded.picture_failure_mode.load());
        EXPECT_EQ(direct.package_format.load(), loaded.package_format.load());
        EXPECT_EQ(direct.download_description_pictures.load(), loaded.download_description_pictures.load());
        EXPECT_EQ(direct.picture_space_only.load(), loaded.picture_space_only.load());
        EXPECT_EQ(direct.link_handling.load(), loaded.link_handling.load());
        EXPECT_EQ(direct.link_replacement(), loaded.link_replacement());
        EXPECT_EQ(direct.price_rule, loaded.price_rule);
    }
}

// A stored picture failure mode that does not read leaves the mode the options had.
TEST(OptionsFile, AModeThatDoesNotReadLeavesTheOptionsMode) {
    testing::TempDir dir;
    const std::string file = common::gbk_path_text(dir.path() / "options.ini");
    ASSERT_TRUE(common::write_file(file, "[DL_PIC]\nfall=9\nqcl=7\n[PRICE]\nadjust=真\nfactor=1.5\n"_gbk));
    // fall=9 reads as Unset, and qcl=7 gives no link button, which reads as Replace. factor 1.5 is
    // stored as 15000, scaled by 10000.
    const OptionValues values = read_options(file);
    EXPECT_EQ(values.picture_failure_mode, PictureFailureMode::Unset);
    EXPECT_EQ(values.link_button, std::nullopt);
    EXPECT_EQ(values.link_handling(), LinkHandling::Replace);
    EXPECT_TRUE(values.price_rule.enabled);
    EXPECT_EQ(values.price_rule.factor, 15000);
    Options options;
    options.picture_failure_mode = PictureFailureMode::DeleteAddress;
    // apply_options keeps the mode already set, because the read one is Unset, but copies the
    // price rule.
    apply_options(values, options);
    EXPECT_EQ(options.picture_failure_mode, PictureFailureMode::DeleteAddress);
    EXPECT_EQ(options.price_rule, values.price_rule);
}

// Checked boxes store 真 and unchecked ones 假. Combo index 0 stores fall=1, the keep radio stores
// qcl=1, and the listing radio stores type=4. The other section and the leading comment line
// survive, and the options take the saved mode and format.
TEST_F(OptionsPage, SaveCreatesTheFolderAndKeepsOtherSections) {
    load_options(surface, path(), options);
    write_file("; user notes\r\n[ENDPOINTS]\r\napi_gateway=127.0.0.1:9\r\n[DL_PIC]\r\nqcllr=http://old\r\n");
    surface.write_flag(m::kDescriptionPicturesBox, FlagProperty::Checked, true);
    surface.write_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex, 0);
    surface.write_flag(m::kRemoveLinksRadio, FlagProperty::Checked, false);
    surface.write_flag(m::kKeepLinksRadio, FlagProperty::Checked, true);
    surface.write_flag(m::kListingAssistantRadio, FlagProperty::Checked, true);
    save_options(surface, path(), options);

    EXPECT_EQ(message_texts(), std::vector<std::string>{"已经保存！"});
    EXPECT_EQ(surface.messages()[0].title, "提示"_gbk);
    EXPECT_EQ(stored("DL_PIC", "download"), "真"_gbk);
    EXPECT_EQ(stored("DL_PIC", "taobao_only"), "假"_gbk);
    EXPECT_EQ(stored("DL_PIC", "fall"), "1");
    EXPECT_EQ(stored("DL_PIC", "qcl"), "1");
    EXPECT_EQ(stored("DL_PIC", "qcllr"), "http://old");  // kept for modes 1 and 2
    EXPECT_EQ(stored("SAVE", "type"), "4");
    EXPECT_EQ(stored("ENDPOINTS", "api_gateway"), "127.0.0.1:9");
    const std::optional<std::string> text = common::read_file(path());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("; user notes\r\n", 0), 0u);
    EXPECT_EQ(options.picture_failure_mode, PictureFailureMode::KeepAddress);
    EXPECT_EQ(options.package_format, PackageFormat::ListingAssistant);

    // A fresh run directory without the "options" folder: it is created.
    testing::TempDir other;
    const std::string other_path = options_file_path(common::gbk_path_text(other.path()));
    save_options(surface, other_path, options);
    EXPECT_EQ(read_profile_file(other_path, "SAVE", "type"), "4");
}

TEST_F(OptionsPage, EarlyStopsLeaveTheKeysBeforeThemWritten) {
    write_file("[DL_PIC]\r\nqcllr=http://old\r\n[SAVE]\r\ntype=4\r\n");
    // No combo item: stops after the two check boxes.
    surface.write_flag(m::kDescriptionPicturesBox, FlagProperty::Checked, true);
    save_options(surface, path(), options);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"请设置图片下载失败处理方式"});
    EXPECT_EQ(surface.messages()[0].title, "信息："_gbk);
    EXPECT_EQ(stored("DL_PIC", "download"), "真"_gbk);
    EXPECT_EQ(stored("DL_PIC", "fall"), "");

    // Replace mode with an empty replacement: stops after "qcl" = 3; qcllr and type keep their values.
    surface.write_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex, 1);
    surface.write_flag(m::kReplaceLinksRadio, FlagProperty::Checked, true);
    surface.write_flag(m::kTaobaoAssistantRadio, FlagProperty::Checked, true);
    save_options(surface, path(), options);
    EXPECT_EQ(message_texts().back(), "请填写待替换链接！");
    EXPECT_EQ(stored("DL_PIC", "fall"), "2");
    EXPECT_EQ(stored("DL_PIC", "qcl"), "3");
    EXPECT_EQ(stored("DL_PIC", "qcllr"), "http://old");
    EXPECT_EQ(stored("SAVE", "type"), "4");
    EXPECT_EQ(options.package_format, PackageFormat::TaobaoAssistant5);  // untouched by the stopped save
    // The first stop's prompt plus this one, and nothing else.
    EXPECT_EQ(message_texts().size(), 2u) << "no success message after a stop";
}

// Selects a combo item, so the save does not stop at the first check; the one message shown must
// not be the success text.
TEST_F(OptionsPage, AFailedWriteIsReportedInsteadOfSaved) {
    // The options path is a folder, so the file cannot be written.
    ASSERT_TRUE(common::make_directories(path()));
    surface.write_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex, 2);
    save_options(surface, path(), options);
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_NE(common::gbk_to_utf8(surface.messages()[0].text), "已经保存！");
}

// The page as a user leaves it before saving: replace mode, format 4.
void set_page(ui::HeadlessSurface& surface) {
    surface.write_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex, 0);
    surface.write_flag(m::kReplaceLinksRadio, FlagProperty::Checked, true);
    surface.write_text(m::kLinkReplacementBox, "http://new");
    surface.write_flag(m::kListingAssistantRadio, FlagProperty::Checked, true);
}

// Holds sections the options page does not write, which a save must keep, plus qcl=2 and type=5,
// which a save from set_page changes.
const char* const kOldFile =
    "[ENDPOINTS]\r\napi_gateway=127.0.0.1:9\r\n[NETWORK]\r\npage_timeout=7\r\n[DL_PIC]\r\nqcl=2\r\n"
    "[SAVE]\r\ntype=5\r\n";

TEST_F(OptionsPage, AFullDiskLeavesTheOldFileWhole) {
    testing::SmallFileSystem disk(dir.path() / "disk", 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root; the file-size-limit case covers the failed write";
    }
    const std::string on_disk = options_file_path(common::gbk_path_text(dir.path() / "disk"));
    ASSERT_TRUE(common::make_directories(common::gbk_path_text(dir.path() / "disk" / "options")));
    ASSERT_TRUE(common::write_file(on_disk, kOldFile));
    // Filling the disk makes the save's write fail. The file must read back exactly as before,
    // with one message starting with the write-failure prefix, and the format unchanged.
    ASSERT_TRUE(disk.fill());
    set_page(surface);
    save_options(surface, on_disk, options);

    EXPECT_EQ(common::read_file(on_disk), kOldFile);
    ASSERT_EQ(message_texts().size(), 1u);
    EXPECT_EQ(message_texts()[0].rfind("配置文件写入失败：", 0), 0u) << message_texts()[0];
    EXPECT_EQ(options.package_format, PackageFormat::TaobaoAssistant5) << "a failed save changes nothing";

    // With room again the same save goes through, every other section kept.
    disk.release();
    save_options(surface, on_disk, options);
    EXPECT_EQ(message_texts().back(), "已经保存！");
    EXPECT_EQ(read_profile_file(on_disk, "NETWORK", "page_timeout"), "7");
    EXPECT_EQ(read_profile_file(on_disk, "ENDPOINTS", "api_gateway"), "127.0.0.1:9");
    EXPECT_EQ(read_profile_file(on_disk, "DL_PIC", "qcllr"), "http://new");
    EXPECT_EQ(read_profile_file(on_disk, "SAVE", "type"), "4");
    EXPECT_EQ(options.package_format, PackageFormat::ListingAssistant);
}

TEST_F(OptionsPage, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    write_file(kOldFile);
    set_page(surface);
    {
        // Any file write past 40 bytes fails, as on a disk that fills up during the write.
        testing::FileSizeLimit limit(40);
        save_options(surface, path(), options);
    }
    EXPECT_EQ(common::read_file(path()), kOldFile);
    ASSERT_EQ(message_texts().size(), 1u);
    EXPECT_EQ(message_texts()[0].rfind("配置文件写入失败：", 0), 0u) << message_texts()[0];
    // Only options.ini remains in the folder after the failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "options"),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(OptionsPage, SaveWritesTheFileOnceAndKeepsItsMode) {
    write_file(kOldFile);
    // Mode 0600 must survive the save, and fall=1 and qcl=3 show the new values went in.
    std::filesystem::permissions(dir.path() / "options" / "options.ini", std::filesystem::perms(0600));
    set_page(surface);
    save_options(surface, path(), options);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"已经保存！"});
    EXPECT_EQ(std::filesystem::status(dir.path() / "options" / "options.ini").permissions(),
              std::filesystem::perms(0600));
    EXPECT_EQ(stored("DL_PIC", "qcl"), "3");
    EXPECT_EQ(stored("DL_PIC", "fall"), "1");
}

TEST_F(OptionsPage, CheckingTheReplaceButtonSavesModeThree) {
    // Saving after the user picks the replace button (kReplaceLinksRadio) in a page loaded with the default
    // remove button (kRemoveLinksRadio) checked: a window unchecks kRemoveLinksRadio.
    load_options(surface, path(), options);
    surface.write_number(m::kPictureFailureCombo, ui::NumberProperty::SelectedIndex, 2);
    surface.write_flag(m::kReplaceLinksRadio, FlagProperty::Checked, true);
    surface.write_text(m::kLinkReplacementBox, "x");
    save_options(surface, path(), options);
    // qcl=3 and qcllr=x show the replace button won over the remove button checked at load.
    EXPECT_EQ(stored("DL_PIC", "qcl"), "3");
    EXPECT_EQ(stored("DL_PIC", "qcllr"), "x");
}

TEST_F(OptionsPage, SettingsSectionsFeedEndpointsAndTimeouts) {
    // Before any file exists, load_settings gives the defaults, such as a 90-second API timeout.
    EXPECT_EQ(load_settings(path()).network.api_timeout_seconds, 90);
    write_file("[ENDPOINTS]\napi_gateway=127.0.0.1:8790\n[NETWORK]\npage_timeout=5\napi_timeout=abc\n");
    const Settings settings = load_settings(path());
    EXPECT_EQ(settings.endpoints.api_gateway, "127.0.0.1:8790");
    EXPECT_EQ(settings.endpoints.offer_detail_host, "detail.1688.com");
    EXPECT_EQ(settings.network.page_timeout_seconds, 5);
    // The unreadable "abc" falls back to 90. Keys the file lacks, such as the detail host and the
    // 200 ms browser pause, keep their defaults.
    EXPECT_EQ(settings.network.api_timeout_seconds, 90);
    EXPECT_EQ(settings.network.browser_pause_ms, 200);
}

}  // namespace
}  // namespace quorvane::settings
