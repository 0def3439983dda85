// The offers a collection leaves off the item list: those whose id the copy history already holds, when
// "跳过已复制过的宝贝" is on. The collection asks it for every offer it is about to append and logs how many
// it left off at its end. Used by one collection at a time.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace quorvane::listing {

class SkipList {
  public:
    explicit SkipList(std::unordered_set<std::string> offer_ids) : offer_ids_(std::move(offer_ids)) {}

    // True (and counted) for an offer to leave off the list.
    bool leaves_off(const std::string& offer_id) {
        const bool found = offer_ids_.contains(offer_id);
        skipped_ += found ? 1 : 0;
        return found;
    }
    int skipped() const { return skipped_; }

  private:
    std::unordered_set<std::string> offer_ids_;
    int skipped_ = 0;
};

// The log line of a collection with a skip list: "已跳过 N 个已复制过的宝贝".
std::string skipped_line(int skipped);

}  // namespace quorvane::listing
