// Whether a generation run or a classification/crawl is in progress, and the one rule that decides from
// both whether "添加到列表" may be clicked.
#pragma once

#include <atomic>

namespace quorvane::listing {

// Read from worker threads (a generation run's end), so both flags are atomic.
struct BusyState {
    std::atomic<bool> generation_running{false};  // from a run's start until its end (or stop)
    std::atomic<bool> collection_running{false};  // while add_to_list classifies or crawls
};

// The rule: "添加到列表" may be clicked exactly when neither a generation run nor a classification or
// crawl is in progress. Each path that ends one of the two applies it again, so it checks the other.
bool add_button_allowed(const BusyState& busy);

}  // namespace quorvane::listing
