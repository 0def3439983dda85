// The settings that are held as values (the others are read live from the settings page's controls).
#pragma once

#include <atomic>

#include "settings/price_rule.h"

namespace quorvane::settings {

enum class PackageFormat : int {
    ListingAssistant = 4,  // the wholesale marketplace's own listing assistant (UTF-16LE, tab-separated)
    TaobaoAssistant5 = 5,  // comma-separated, code page 936
};

// picture_failure_mode before the settings are loaded, or after an unknown stored value; it acts as 1.
inline constexpr int kPictureFailureModeUnset = 0;

// Written on the window thread when the settings are loaded or saved; read by the generation workers
// without a lock, so each value is atomic.
struct Options {
    // 1 keep a failed description picture's address, 2 delete it, 3 download again then delete, or
    // kPictureFailureModeUnset.
    std::atomic<int> picture_failure_mode{kPictureFailureModeUnset};
    std::atomic<PackageFormat> package_format{PackageFormat::TaobaoAssistant5};
    // The group "价格调整" as last loaded or saved. Read only when a run starts, which takes a copy:
    // loading, saving and starting all happen on the window thread, so it needs no atomics.
    PriceRule price_rule;

    int effective_picture_failure_mode() const {
        const int mode = picture_failure_mode.load();
        return mode >= 1 && mode <= 3 ? mode : 1;
    }
};

}  // namespace quorvane::settings
