// The options of options.ini's sections DL_PIC, SAVE, PRICE, TITLE and HISTORY as values: the one reader of
// their keys, used by the settings page (load_options fills its controls from them) and by a program without
// a window (the command-line program takes them straight into Options). The key names are here once for the
// reader and the settings page's writer (save_options).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/options.h"
#include "settings/price_rule.h"
#include "settings/title_rule.h"

namespace quorvane::settings {

namespace option_keys {
// "真"/"假": the boxes "下载描述图片" and "只下载淘宝空间图片".
inline constexpr OptionKey kDownloadPictures{"DL_PIC", "download"};
inline constexpr OptionKey kPictureSpaceOnly{"DL_PIC", "taobao_only"};
// "真": the box of the fast picture mode; any other value, or none, is off.
inline constexpr OptionKey kFastPictures{"DL_PIC", "fast_pictures"};
// PictureFailureMode 1 to 3.
inline constexpr OptionKey kPictureFailure{"DL_PIC", "fall"};
// LinkHandling 1 to 3, and the replacement text.
inline constexpr OptionKey kLinkHandling{"DL_PIC", "qcl"};
inline constexpr OptionKey kLinkReplacement{"DL_PIC", "qcllr"};
// PackageFormat 4 or 5.
inline constexpr OptionKey kPackageFormat{"SAVE", "type"};
// The price rule: "adjust" 真/假, "factor" and "add" as decimal texts, "round" 1 to 3 (PriceRounding).
inline constexpr OptionKey kPriceAdjust{"PRICE", "adjust"};
inline constexpr OptionKey kPriceFactor{"PRICE", "factor"};
inline constexpr OptionKey kPriceAdd{"PRICE", "add"};
inline constexpr OptionKey kPriceRound{"PRICE", "round"};
// The price bands, "low-high:factor:add;..." (parse_price_bands); empty: one factor for every price.
inline constexpr OptionKey kPriceBands{"PRICE", "bands"};

// The title rules (title_rule.h): "rules" 真/假, "prefix" and "suffix" as texts, "max_bytes" a whole
// number (0: no cut). The word lists are files beside options.ini (title_files.h).
inline constexpr OptionKey kTitleRules{"TITLE", "rules"};
inline constexpr OptionKey kTitlePrefix{"TITLE", "prefix"};
inline constexpr OptionKey kTitleSuffix{"TITLE", "suffix"};
inline constexpr OptionKey kTitleMaxBytes{"TITLE", "max_bytes"};
// "真"/"假": the box "跳过已复制过的宝贝" (off when missing).
inline constexpr OptionKey kSkipCopied{"HISTORY", "skip_copied"};
}  // namespace option_keys

// The largest max_bytes the title rules take.
inline constexpr int kMaximumTitleBytes = 100000;

// What the options file says. A missing file or key, or a value that does not read, takes its default,
// except where noted. With the price rule or the title rules on, a value of theirs that does not read is
// also a problem (see `problems`): a run must not start on settings the user did not mean.
struct OptionValues {
    bool download_description_pictures = false;
    bool picture_space_only = false;
    bool fast_pictures = false;
    // Missing: DownloadAgainThenDelete. Unset for a stored value that does not read: the settings page's
    // combo box and Options keep what they had.
    PictureFailureMode picture_failure_mode = PictureFailureMode::DownloadAgainThenDelete;
    // The checked radio button; missing: Remove. Nothing for a stored value that does not read: no button
    // is checked, which acts as Replace.
    std::optional<LinkHandling> link_button = LinkHandling::Remove;
    std::string link_replacement;
    PackageFormat package_format = PackageFormat::TaobaoAssistant5;
    // Off, 乘以 1.00, 再加 0.00, 保留两位小数 unless the file says otherwise.
    PriceRule price_rule;
    // Off, no prefix or suffix, 60 bytes, the word files of the options folder.
    TitleRule title_rule;
    // One message per value of an active rule that does not read, naming its key and value as the file
    // has it: "价格调整设置有误：factor=1,3", "标题规则设置有误：max_bytes=abc".
    std::vector<SettingProblem> problems;
    bool skip_copied = false;

    LinkHandling link_handling() const { return link_button.value_or(LinkHandling::Replace); }
};

// Reads the options file (a GBK path text). With the title rules on, the word files of the file's folder
// too (read_title_words: banned_words.txt is created with the default list when missing).
OptionValues read_options(std::string_view options_path);

// The problems' messages, one a line (GBK), for the message box and the terminal.
std::string problems_text(const std::vector<SettingProblem>& problems);

// The problems without those of `key`.
void drop_problems(std::vector<SettingProblem>& problems, OptionKey key);

// Puts the values into the options the workers read (a picture failure mode that did not read leaves
// options' mode as it was). Window thread, as every writer of Options.
void apply_options(const OptionValues& values, Options& options);

}  // namespace quorvane::settings
