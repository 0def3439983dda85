// GBK conversion for the rendered markup: unlike the core's other conversions, a character that GBK lacks
// is not lost as "?" but written as an HTML character reference, the way the page's own markup would
// carry it.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::markup {

// The HTML 4 named character reference for the code point ("yen" for U+00A5), or "" when it has none.
std::string_view html4_entity_name(char32_t code_point);

// Converts UTF-8 text to GBK (windows-936). A character without a GBK form becomes its HTML 4 named
// reference ("&yen;") when it has one, else its decimal reference ("&#128512;").
std::string utf8_to_gbk_with_references(std::string_view utf8);

// The same conversion, appended to `out`. Converting a text in pieces that each end at a character's end
// gives the same bytes as converting it whole.
void append_gbk_with_references(std::string& out, std::string_view utf8);

}  // namespace quorvane::markup
