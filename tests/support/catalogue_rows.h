// The item-list rows that collecting offers of the sim's catalogue gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue.h"
#include "itemlist/item_row.h"

namespace quorvane::testing {

// The rows of `offers` (indexes into the catalogue's offers) from `from` on, at most `count`, in list
// order: the title as the list pages show it (GBK), price, address and offer id.
std::vector<itemlist::ItemRow> catalogue_rows(const sim::Catalogue& catalogue,
                                              const std::vector<std::size_t>& offers, std::size_t from = 0,
                                              std::size_t count = SIZE_MAX);

}  // namespace quorvane::testing
