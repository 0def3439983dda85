// Raw HTML to rendered markup, for the engine that has no browser of its own: the page is parsed with an
// HTML5 parser (gumbo) into a MarkupDocument and rendered in the form its doctype selects.
//
// The input is the page already decoded to UTF-8; choosing the charset is the caller's business.
#pragma once

#include <string>
#include <string_view>

#include "markup/markup_document.h"

namespace quorvane::markup {

struct RenderedPage {
    std::string markup;  // GBK: the document element's outer HTML (render_markup)
    std::string title;   // GBK: the document's title, "" when it has none
};

// Parses UTF-8 HTML the way a browser does (missing <html>, <head> and <body> are supplied, so the result
// always has a document element).
MarkupDocument parse_html(std::string_view html_utf8);

// Parses and renders the page.
RenderedPage render_html(std::string_view html_utf8);

}  // namespace quorvane::markup
