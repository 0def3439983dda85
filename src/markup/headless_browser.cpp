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

HeadlessBrowser::HeadlessBrowser(transport::Transport& transport, transport::WaitHook wait_hook)
    : transport_(transport), wait_hook_(std::move(wait_hook)) {}

void HeadlessBrowser::navigate(std::string_view address) {
    address_ = std::string(address);
    title_.clear();
    markup_.clear();
    transport::PageFetchOptions options;
    options.wait_hook = wait_hook_;
    transport::HttpResult fetched = transport_.fetch_page(address_, options);
    const std::string& headers = fetched.header_block;
    const std::string& bytes = fetched.body;
    address_ =
        fetched.final_address.empty() ? transport::page_request_address(address_) : fetched.final_address;
    if (bytes.empty()) {
        title_ = address_;
        return;
    }
    RenderedPage page = render_html(decode_page(bytes, headers));
    markup_ = std::move(page.markup);
    title_ = page.title.empty() ? address_ : std::move(page.title);
}

}  // namespace quorvane::markup
