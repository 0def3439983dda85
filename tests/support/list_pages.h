// Sample shop list pages, as raw HTML (UTF-8) the way a shop serves them, one layout for each list-page
// template. Rendering them (listing::render_html) gives the markup the templates are matched against.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane::testing {

enum class ListPageLayout {
    ordinary,     // no doctype (legacy form): template 1
    wangpu,       // no doctype, title blocks carrying a second attribute: template 2's shape (and 1's)
    shop_street,  // HTML5 doctype (standards form), U+00A5 price sign: template 3
    new_mall,     // HTML5 doctype, U+FFE5 price sign: template 4
};

struct SampleOffer {
    std::string address;  // UTF-8
    std::string title;    // UTF-8
    std::string price;
};

// `count` offers with distinct addresses ("http://shop1.localhost/offer/<id>.html"), Chinese titles and
// prices.
std::vector<SampleOffer> sample_offers(std::size_t count);

// A list page showing `offers` in `layout`. Each offer block is followed by about `padding_bytes` of
// unrelated markup (descriptions, tags), so pages of realistic size can be built.
std::string list_page_html(ListPageLayout layout, const std::vector<SampleOffer>& offers,
                           std::size_t padding_bytes = 0);

}  // namespace quorvane::testing
