#include "settings/option_choices.h"

#include <gtest/gtest.h>

#include "common/encoding.h"
#include "common/files.h"
#include "settings/options_file.h"
#include "settings/profile_file.h"
#include "support/headless_surface.h"
#include "support/temp_dir.h"
#include "window/options_page.h"

namespace quorvane::window {
namespace {

namespace m = ui::main_window;
using ui::NumberProperty;

// Each item of the settings page's combo boxes, chosen and saved, writes its table code, reads back as its
// value, and shows its table caption: the page, the file and the reader agree through the one table.
class OptionChoices : public ::testing::Test {
  protected:
    std::string path() const { return (folder_.path() / "options.ini").string(); }

    // Saves the page with the picture-failure item and the rounding item at these indices.
    void save_with(int picture_failure_index, int rounding_index) {
        surface_.write_number(m::kPictureFailureCombo, NumberProperty::SelectedIndex, picture_failure_index);
        surface_.write_number(m::kPriceRoundingCombo, NumberProperty::SelectedIndex, rounding_index);
        surface_.write_flag(m::kKeepLinksRadio, ui::FlagProperty::Checked, true);
        save_options(surface_, path(), options_);
    }
    std::string stored(settings::OptionKey key) const {
        return settings::read_profile_string(common::read_file(path()).value_or(""), key.section, key.name);
    }

    testing::TempDir folder_;
    ui::HeadlessSurface surface_;
    settings::Options options_;
};

// The codes are the options file's, fixed: a file written by an earlier version reads the same.
TEST_F(OptionChoices, EveryComboItemSavesItsCodeAndReadsBackAsItsValue) {
    using settings::PictureFailureMode;
    using settings::PriceRounding;
    struct PictureCase {
        int index;
        const char* code;
        PictureFailureMode value;
        const char* caption;
    };
    for (const PictureCase& c :
         {PictureCase{0, "1", PictureFailureMode::KeepAddress, "保持不变"},
          PictureCase{1, "2", PictureFailureMode::DeleteAddress, "删除图片"},
          PictureCase{2, "3", PictureFailureMode::DownloadAgainThenDelete, "重新下载 仍失败删除"}}) {
        save_with(c.index, 0);
        EXPECT_EQ(stored(settings::option_keys::kPictureFailure), c.code) << c.index;
        EXPECT_EQ(settings::read_options(path()).picture_failure_mode, c.value) << c.index;
        EXPECT_EQ(options_.picture_failure_mode.load(), c.value) << c.index;
        EXPECT_EQ(common::gbk_to_utf8(surface_.read_text(m::kPictureFailureCombo)), c.caption) << c.index;
    }
    struct RoundingCase {
        int index;
        const char* code;
        PriceRounding value;
        const char* caption;
    };
    for (const RoundingCase& c : {RoundingCase{0, "1", PriceRounding::Cents, "保留两位小数"},
                                  RoundingCase{1, "2", PriceRounding::WholeYuan, "取整到元"},
                                  RoundingCase{2, "3", PriceRounding::EndInNine, "尾数改为 .9"}}) {
        save_with(0, c.index);
        EXPECT_EQ(stored(settings::option_keys::kPriceRound), c.code) << c.index;
        EXPECT_EQ(settings::read_options(path()).price_rule.rounding, c.value) << c.index;
        EXPECT_EQ(common::gbk_to_utf8(surface_.read_text(m::kPriceRoundingCombo)), c.caption) << c.index;
    }
}

TEST_F(OptionChoices, ACodeOfNoChoiceReadsAsNone) {
    EXPECT_EQ(settings::choice_of_code(settings::kLinkHandlingChoices, "4"), std::nullopt);
    EXPECT_EQ(settings::choice_of_code(settings::kPriceRoundingChoices, ""), std::nullopt);
    EXPECT_EQ(settings::choice_of_code(settings::kPackageFormatChoices, "4"),
              settings::PackageFormat::ListingAssistant);
    EXPECT_EQ(settings::choice_index(settings::kPictureFailureChoices, settings::PictureFailureMode::Unset),
              std::nullopt);
}

}  // namespace
}  // namespace quorvane::window
