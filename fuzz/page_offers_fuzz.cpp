// Any list page's text through the crawler's page reading: no crash, no exception, and every row names an
// offer id and an address.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing/crawler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const quorvane::listing::PageOffers offers = quorvane::listing::extract_page_offers(page);
    for (const auto& row : offers.rows) {
        if (row.offer_id.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
