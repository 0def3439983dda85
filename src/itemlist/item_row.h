// One row of the item list: an offer waiting to be turned into a package row.
#pragma once

#include <string>

namespace quorvane::itemlist {

// The list view's columns, in order.
enum Column : int { kNameColumn = 0, kPriceColumn = 1, kAddressColumn = 2, kOfferIdColumn = 3 };
inline constexpr int kColumnCount = 4;

struct ItemRow {
    std::string name;      // the offer's title (GBK)
    std::string price;     // the price shown on a shop's list page; empty for offers added one by one
    std::string address;   // the offer's page address
    std::string offer_id;  // the offer's numeric id as text; the only column generation needs
    friend bool operator==(const ItemRow&, const ItemRow&) = default;
};

}  // namespace quorvane::itemlist
