#include "markup/headless_browser.h"

#include "common/charset_decoder.h"
#include "common/encoding.h"
#include "markup/html_page.h"
#include "markup/page_charset.h"
#include "transport/transport.h"

namespace quorvane::markup {

std::string decode_page(std::string_view bytes, std::string_view header_block) {
    for (const std::string& label : {charset_from_headers(header_block), charset_from_meta(bytes)}) {
        if (auto decoded = common::decode_to_utf8(bytes, label)) {
            return std::move(*decoded);
        }
    }
    return common::gbk_to_utf8(bytes);
}

HeadlessBrowser::HeadlessBrowser(transport::Transport& transport, ui::WindowSurface& surface)
    : transport_(transport), surface_(surface) {}

void HeadlessBrowser::navigate(std::string_view address) {
    address_ = std::string(address);
    title_.clear();
    markup_.clear();
    std::string headers;
    transport::PageFetchOptions options;
    options.header_block = &headers;
    std::string final_address;
    options.final_address = &final_address;
    std::string fetched_address = address_;
    const std::string bytes = transport_.fetch_page(surface_, fetched_address, options);
    address_ = final_address.empty() ? fetched_address : final_address;
    if (bytes.empty()) {
        title_ = address_;
        return;
    }
    RenderedPage page = render_html(decode_page(bytes, headers));
    markup_ = std::move(page.markup);
    title_ = page.title.empty() ? address_ : std::move(page.title);
}

}  // namespace quorvane::markup
