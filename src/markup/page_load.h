// From the bytes a server sent to the rendered page, the way a browser reads them: the charset is chosen
// (a byte-order mark, then the HTTP header, then a meta element in the page's first 1024 bytes, else GBK),
// the page is decoded to UTF-8, parsed and rendered. When neither a mark nor the header settled the
// charset and the parsed head declares another one in a meta element (one after the first 1024 bytes, say),
// the page is decoded and parsed again in that charset, as a browser reloads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "markup/html_page.h"

namespace quorvane::markup {

// The page's bytes decoded to UTF-8 by the charset of its byte-order mark (which is dropped), headers or
// meta element in the first 1024 bytes; GBK when it names none or one that is unknown.
std::string decode_page(std::string_view bytes, std::string_view header_block);

// A <meta http-equiv="refresh"> of the page: after `delay_seconds` the browser goes to `address` (as the
// page writes it, UTF-8; "" for the page itself).
struct MetaRefresh {
    int delay_seconds = 0;
    std::string address;
};

struct LoadedPage {
    std::string markup;  // GBK: render_markup's form
    std::string title;   // GBK: the document's title, "" when it has none
    std::optional<MetaRefresh> refresh;
};

// The page decoded, parsed (again for a late meta charset) and rendered. The bytes are released as soon as
// no reload can need them, so that a large page is not held twice over.
LoadedPage load_page(std::string bytes, std::string_view header_block);

// The first refresh meta element of the document, when its content is a valid refresh declaration.
std::optional<MetaRefresh> meta_refresh(const HtmlTree& tree);

// `reference` (an address as a page writes it) made absolute against the page's address `base`.
std::string resolve_address(std::string_view base, std::string_view reference);

}  // namespace quorvane::markup
