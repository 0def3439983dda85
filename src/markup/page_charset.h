// Which charset a fetched page declares: a byte-order mark first, then the HTTP header, then the page's own
// meta element.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::markup {

// The charset parameter of the last Content-Type line of a raw header block (with redirects followed the
// block holds every response's head; the last one is the page's). "" when there is none.
std::string charset_from_headers(std::string_view header_block);

// The charset a meta element in the first 1024 bytes of the page declares, the way a browser pre-scans
// it: `<meta charset=X>` or `<meta http-equiv="Content-Type" content="...; charset=X">`. "" when none.
std::string charset_from_meta(std::string_view page);

// The charset a byte-order mark at the start of the page names ("utf-8", "utf-16be", "utf-16le"), with the
// mark's length in `mark_bytes`; "" (and 0) when the page starts without one.
std::string charset_from_byte_order_mark(std::string_view page, std::size_t& mark_bytes);

// The charset a meta element's content attribute names ("text/html; charset=utf-8" gives "utf-8"); ""
// when it names none.
std::string charset_from_meta_content(std::string_view content);

// The charset parameter of a Content-Type value ("text/html; charset=gbk" gives "gbk"); "" when absent.
std::string charset_parameter(std::string_view content_type);

}  // namespace quorvane::markup
