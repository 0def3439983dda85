// The settings that the program's logic reads as values rather than from the settings page's controls.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "settings/price_rule.h"
#include "settings/title_rule.h"

namespace quorvane::settings {

// One key of the options file.
struct OptionKey {
    std::string_view section;
    std::string_view name;
};

// A value of the options file that a run cannot take: its key and the message that names it.
struct SettingProblem {
    OptionKey key;
    std::string message;  // GBK
};

enum class PackageFormat : int {
    ListingAssistant = 4,  // the wholesale marketplace's own listing assistant (UTF-16LE, tab-separated)
    TaobaoAssistant5 = 5,  // comma-separated, code page 936
};

// What happens to a description picture whose download comes back empty (the options file's "fall"; the
// items of the combo box kPictureFailureCombo, in this order).
enum class PictureFailureMode : int {
    Unset = 0,        // before the settings are loaded, or after an unknown stored value; acts as KeepAddress
    KeepAddress = 1,  // the description keeps the web address
    DeleteAddress = 2,            // the address is removed from the description
    DownloadAgainThenDelete = 3,  // one more download; the address is removed when that fails too
};

// What the close of a run does with the links of the package's descriptions (the radio buttons
// kKeepLinksRadio, kRemoveLinksRadio and kReplaceLinksRadio; the values are the options file's "qcl"). With
// no button checked (before the settings are loaded) the links are replaced, as with Replace.
enum class LinkHandling : int {
    Keep = 1,
    Remove = 2,
    Replace = 3,  // every link target becomes the replacement text (kLinkReplacementBox)
};

// Written on the window thread (when the settings are loaded or saved, and as the user changes the
// settings page's boxes); read by the generation workers without a lock, so each value is atomic, and
// the replacement text is guarded by its own lock.
struct Options {
    std::atomic<PictureFailureMode> picture_failure_mode{PictureFailureMode::Unset};
    std::atomic<PackageFormat> package_format{PackageFormat::TaobaoAssistant5};
    // The group "价格调整" as last loaded or saved. Read only when a run starts, which takes a copy:
    // loading, saving and starting all happen on the window thread, so it needs no atomics.
    PriceRule price_rule;
    // The tab "标题规则" with its word files, as last loaded or saved; taken like the price rule.
    TitleRule title_rule;
    // The values of an active rule (price, title) that did not read when the options were loaded, one
    // message each: a run refuses to start while there are any. Window thread only, like the rules.
    std::vector<SettingProblem> setting_problems;
    // The box "下载描述图片" (kDescriptionPicturesBox): read by a worker as it reaches an offer's
    // description pictures.
    std::atomic<bool> download_description_pictures{false};
    // The box "只下载淘宝空间图片" (kTaobaoSpaceOnlyBox): read once as each description pass begins.
    std::atomic<bool> picture_space_only{false};
    // The box "快速下载图片" (kFastPicturesBox): read once as a run starts (a continued run takes its
    // journal's mode instead).
    std::atomic<bool> fast_pictures{false};
    // Read by the close of a run.
    std::atomic<LinkHandling> link_handling{LinkHandling::Replace};
    // The box "跳过已复制过的宝贝": read as a collection starts; on, offers the copy history holds are left
    // off the list.
    std::atomic<bool> skip_copied{false};

    PictureFailureMode effective_picture_failure_mode() const {
        const PictureFailureMode mode = picture_failure_mode.load();
        return mode == PictureFailureMode::Unset ? PictureFailureMode::KeepAddress : mode;
    }

    // The link replacement box (kLinkReplacementBox): the text that replaces every link target
    // (GBK).
    std::string link_replacement() const {
        std::lock_guard lock(replacement_mutex_);
        return link_replacement_;
    }
    void set_link_replacement(std::string_view text) {
        std::lock_guard lock(replacement_mutex_);
        link_replacement_.assign(text);
    }

  private:
    mutable std::mutex replacement_mutex_;
    std::string link_replacement_;
};

}  // namespace quorvane::settings
