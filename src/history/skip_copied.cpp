/*
 * Builds the skip list from the history's copied ids. When the open or the read fails, the list is
 * empty and error holds either open()'s reason or the history's last failure.
 */
#include "history/skip_copied.h"

#include "history/copy_history.h"

namespace quorvane::history {

listing::SkipList copied_offers_skip_list(const std::filesystem::path& database, std::string& error) {
    std::optional<CopyHistory> history = CopyHistory::open(database, error);
    if (!history) {
        return listing::SkipList({});
    }
    std::optional<std::unordered_set<std::string>> ids = history->copied_ids();
    if (!ids) {
        error = history->error();
        return listing::SkipList({});
    }
    return listing::SkipList(std::move(*ids));
}

}  // namespace quorvane::history
