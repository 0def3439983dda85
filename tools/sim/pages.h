// The marketplace's web pages, as GBK bytes with a declared charset. List pages are laid out so that a
// browser's rendering of them fits the crawler's page templates: quirks-mode pages for the classic
// template, standards-mode pages for the shop-street and mall templates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue.h"

namespace quorvane::sim {

// A single offer's page (the single mode reads its offer id and title markers from the raw bytes).
std::string offer_page(const Catalogue& catalogue, const Offer& offer);

// Page `page_number` (from 1) of a shop's offer list; a number past the last page shows no offers.
std::string shop_list_page(const Catalogue& catalogue, const Shop& shop, int page_number);

// Page `page_number` of one category of a shop.
std::string category_page(const Catalogue& catalogue, const Shop& shop, const Category& category,
                          int page_number);

// One list page in the shop's style showing `offer_count` offers (the catalogue's offers over and over),
// each followed by about `padding_bytes / offer_count` bytes of unrelated markup, and a page count of 1:
// the crawler's scale test.
std::string bulk_list_page(const Catalogue& catalogue, const Shop& shop, std::size_t offer_count,
                           std::size_t padding_bytes);

// A page that a browser reads differently from a naive reader ("/page/offerlist_browser-KIND.htm" on a shop
// host), made from the shop's list page 1, with the Content-Type it is sent with:
//  - "bom-header", "bom-meta", "bom-none": UTF-8 with a byte-order mark; the header names gbk, or a meta
//    element names gbk, or nothing names a charset;
//  - "late-charset": UTF-8, declared only by a meta element after the first 1024 bytes of the head;
//  - "deep-N": the shop's first three offers, then N (at most 1,000,000) unclosed <div> in the list;
//  - "refresh-lock": a meta refresh (delay 0) to the security check.
// Nothing for any other kind.
struct CasePage {
    std::string body;
    std::string content_type;
};
std::optional<CasePage> browser_case_page(const Catalogue& catalogue, const Shop& shop, std::string_view kind,
                                          int page_number);

// The security check that locked clients are sent to. It has no title.
std::string security_check_page();

// The login form, and the page shown once the login went through.
std::string login_page();
std::string login_done_page();

std::string not_found_page();

// The offers of one list page: `offers` cut to page `page_number` of `page_size`.
std::vector<std::size_t> offers_on_page(const std::vector<std::size_t>& offers, int page_size,
                                        int page_number);

}  // namespace quorvane::sim
