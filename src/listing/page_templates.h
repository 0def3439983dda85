// The shop list-page templates: for each kind of shop page, the pattern that finds its offers and the one
// that finds their prices. The crawler tries them in this order and uses the first whose offer pattern
// finds anything. All are meant for page-mode matching without regard to case over the rendered markup.
#pragma once

#include <string>
#include <vector>

namespace quorvane::listing {

struct PageTemplate {
    std::string label;          // GBK: the kind of shop page, for the log
    std::string offer_pattern;  // group 1: offer address, group 2: title
    std::string price_pattern;  // group 1: price
};

// The four templates in the order they are tried. Texts are GBK bytes (the "￥" sign as its two bytes).
const std::vector<PageTemplate>& page_templates();

}  // namespace quorvane::listing
