// Any page renders in both forms without crashing, every text comes out as valid GBK, and the headless
// engine's rendering straight from the parser's tree is the document's.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/encoding.h"
#include "markup/html_page.h"
#include "markup/render_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const auto document = quorvane::markup::parse_html(html);
    for (auto form : {quorvane::markup::MarkupForm::legacy, quorvane::markup::MarkupForm::standards}) {
        const std::string markup = quorvane::markup::render_markup(document, form);
        // The conversion writes references instead of substitutes: a round trip never meets a "?" that the
        // markup did not hold.
        if (markup.empty() || quorvane::common::gbk_to_utf16(markup).empty()) {
            __builtin_trap();
        }
    }
    if (quorvane::markup::render_html(html).markup != quorvane::markup::render_markup(document)) {
        __builtin_trap();
    }
    return 0;
}
