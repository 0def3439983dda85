/*
 * Builds the item-list rows that collecting the given catalogue offers should give, one row per
 * selected offer, with the title escaped as markup and then converted to GBK.
 */
#include "support/catalogue_rows.h"

#include "common/encoding.h"
#include "markup.h"

namespace quorvane::testing {

std::vector<itemlist::ItemRow> catalogue_rows(const sim::Catalogue& catalogue,
                                              const std::vector<std::size_t>& offers, std::size_t from,
                                              std::size_t count) {
    std::vector<itemlist::ItemRow> rows;
    // Stops at the end of `offers` or after `count` rows, so a `from` past the end gives no rows.
    for (std::size_t i = from; i < offers.size() && i - from < count; ++i) {
        const sim::Offer& offer = catalogue.offers()[offers[i]];
        rows.push_back({common::utf8_to_gbk(sim::escape_markup(offer.title)), offer.price,
                        catalogue.offer_address(offer), offer.id});
    }
    return rows;
}

}  // namespace quorvane::testing
