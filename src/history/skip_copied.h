// The skip list of a collection with "跳过已复制过的宝贝" on: the offer ids the copy history holds.
#pragma once

#include <filesystem>
#include <string>

#include "listing/skip_list.h"

namespace quorvane::history {

// The ids of the history at `database`. A history that cannot be read gives an empty list (the
// collection then leaves nothing off) and sets `error` (GBK) to why.
listing::SkipList copied_offers_skip_list(const std::filesystem::path& database, std::string& error);

}  // namespace quorvane::history
