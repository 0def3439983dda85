/*
 * Builds synthetic shop list pages for tests. sample_offers makes a numbered set of offers, and
 * list_page_html wraps them in a page whose per-offer markup follows one of four layouts, writing
 * each block through append_offer. Filler from padding follows every block, so page size can grow
 * without adding offers.
 */
#include "support/list_pages.h"

namespace quorvane::testing {
namespace {

// Appends whole filler blocks until the text reaches at least `bytes`, so it may overshoot by up
// to one block; zero bytes gives an empty string. `seed` only shows up in each block's tag text.
std::string padding(std::size_t bytes, std::size_t seed) {
    std::string text;
    while (text.size() < bytes) {
        text += "<div class=\"desc\"><span class=\"tag\">热销 " + std::to_string(seed) +
                "</span><p>Cotton &amp; linen, 95% 棉. Size S M L XL; colour red, blue.</p></div>\n";
    }
    return text;
}

void append_offer(std::string& html, ListPageLayout layout, const SampleOffer& offer, std::size_t index,
                  std::size_t padding_bytes) {
    const std::string id = std::to_string(index);
    html += "<li class=\"offer\">\n";
    // ordinary and wangpu share the image, title and price blocks and differ only in wangpu's
    // title id "t<index>". shop_street carries the title only in the link's title attribute,
    // beside a standalone price div. new_mall has no image block at all.
    switch (layout) {
        case ListPageLayout::ordinary:
        case ListPageLayout::wangpu:
            html += "<div class=\"image\"><a href=\"" + offer.address + "\" target=\"_blank\"><img src=\"" +
                    "http://img.localhost/p/" + id + ".jpg\" alt=\"\"></a></div>\n";
            html += layout == ListPageLayout::ordinary ? "<div class=\"title\">"
                                                       : "<div class=\"title\" id=\"t" + id + "\">";
            html += "<a href=\"" + offer.address + "\" target=\"_blank\">" + offer.title + "</a></div>\n";
            html +=
                "<div class=\"attributes\"><span class=\"price\"><span class=\"sign\">\xEF\xBF\xA5</span> "
                "<em>" +
                offer.price + "</em></span></div>\n";
            break;
        case ListPageLayout::shop_street:
            html += "<div class=\"image\">\n<a href=\"" + offer.address + "\" title=\"" + offer.title +
                    "\" target=\"_blank\"><img src=\"http://img.localhost/p/" + id +
                    ".jpg\" alt=\"\"></a>\n</div>\n";
            html += "<div class=\"price\"><span class=\"sign\">\xC2\xA5</span>\n        \t<em>" +
                    offer.price + "</em></div>\n";
            break;
        case ListPageLayout::new_mall:
            html += "<div class=\"title\">\n<a href=\"" + offer.address + "\" target=\"_blank\">" +
                    offer.title + "</a>\n</div>\n";
            html += "<div class=\"attributes\"><span class=\"sign\">\xEF\xBF\xA5</span>\n        \t<em>" +
                    offer.price + "</em></div>\n";
            break;
    }
    html += padding(padding_bytes, index);
    html += "</li>\n";
}

}  // namespace

std::vector<SampleOffer> sample_offers(std::size_t count) {
    std::vector<SampleOffer> offers;
    for (std::size_t i = 0; i < count; ++i) {
        // Ids start at 1000, so every address and title is distinct. Prices cycle: i = 123 gives
        // 10 + 123 % 90 = 43 and 123 % 10 = 3, so "43.30".
        const std::string id = std::to_string(1000 + i);
        offers.push_back({"http://shop1.localhost/offer/" + id + ".html", "女装连衣裙 第" + id + "款",
                          std::to_string(10 + i % 90) + "." + std::to_string(i % 10) + "0"});
    }
    return offers;
}

std::string list_page_html(ListPageLayout layout, const std::vector<SampleOffer>& offers,
                           std::size_t padding_bytes) {
    std::string html;
    // Only these two layouts start with a doctype; ordinary and wangpu pages begin straight at
    // <html>.
    if (layout == ListPageLayout::shop_street || layout == ListPageLayout::new_mall) {
        html += "<!DOCTYPE html>\n";
    }
    html += "<html><head><meta charset=\"gbk\"><title>样品店铺 - 供应产品</title></head><body>\n";
    html += "<div class=\"offer-list\"><ul>\n";
    for (std::size_t i = 0; i < offers.size(); ++i) {
        append_offer(html, layout, offers[i], i, padding_bytes);
    }
    html += "</ul></div>\n<div class=\"pager\"><a href=\"?pageNum=2\">2</a></div>\n</body></html>\n";
    return html;
}

}  // namespace quorvane::testing
