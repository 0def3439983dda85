// A bound on how deep a page's elements nest, applied to the markup before the HTML parser sees it.
//
// Browsers stop the tree from growing deeper at a fixed depth: an element that would open below the limit
// is added as a childless sibling under the element at the limit, and the text after it goes into it. The
// parser this engine uses has no such limit, and every start tag it reads below a deep stack of unclosed
// elements walks that whole stack, so a page of many thousand unclosed tags costs time in the square of
// their number. This pre-pass follows the open elements the way the tree builder does (end tags, the
// elements closed implicitly by others, void and raw-text elements) and rewrites every element that would
// open deeper than the limit so that it closes before the next tag: the parser then never holds more than
// the limit, and the tree has the browser's shape.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::markup {

// The markup with elements below `max_depth` open elements (html and body count) flattened as described;
// nothing when no element opens that deep, so the page is parsed as it is.
std::optional<std::string> cap_nesting_depth(std::string_view html, std::size_t max_depth);

}  // namespace quorvane::markup
