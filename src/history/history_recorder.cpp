/*
 * Opens the history anew for each package and records its offers with the current time. The
 * history is closed again when the local leaves scope. A failure comes back as a text for the
 * caller to log, and nullopt means the offers were recorded.
 */
#include "history/history_recorder.h"

#include "common/files.h"

namespace quorvane::history {

std::optional<std::string> HistoryRecorder::record(std::string_view package_path,
                                                   settings::PackageFormat format,
                                                   const std::vector<generation::CopiedOffer>& offers) {
    std::string error;
    std::optional<CopyHistory> history = CopyHistory::open(path_, error, busy_timeout_);
    if (!history) {
        return error;
    }
    if (!history->record(package_path, format, offers, history_time_now())) {
        return common::gbk_path_text(path_) + " (" + history->error() + ")";
    }
    return std::nullopt;
}

}  // namespace quorvane::history
