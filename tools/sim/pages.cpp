/*
 * Builds the simulated marketplace's HTML pages as UTF-8 text and converts each to GBK as the last
 * step. list_page is the common path for shop lists, category lists and the deep case: it joins a
 * style-dependent head, a count summary, the offers of the asked-for page, a pager and a
 * recommended offer. page_head, offer_item and count_markers switch on the shop's PageStyle, so
 * one catalogue yields markup for each template. browser_case_page turns the GBK list page back
 * into UTF-8 and alters its charset declarations or nesting.
 */
#include "pages.h"

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "markup.h"

namespace quorvane::sim {

namespace {

// Classic has no doctype and ClassicFallback an HTML 4.01 Transitional doctype without a system
// identifier; browsers render both in quirks mode. Every other style gets the HTML5 doctype and
// standards mode.
std::string page_head(PageStyle style, const std::string& title) {
    switch (style) {
        case PageStyle::Classic:
            return "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                   "charset=gbk\">\n<title>" +
                   escape_markup(title) + "</title>\n</head>\n<body>\n";
        case PageStyle::ClassicFallback:
            return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n<title>" +
                   escape_markup(title) + "</title>\n</head>\n<body>\n";
        default:
            return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"gbk\">\n<title>" +
                   escape_markup(title) + "</title>\n</head>\n<body>\n";
    }
}

// Each item links the offer's address and a list picture on the img01 host at the catalogue's
// port; Street and Mall have their own markup, and every other style falls to the default.
std::string offer_item(const Catalogue& catalogue, PageStyle style, const Offer& offer) {
    const std::string address = escape_markup(catalogue.offer_address(offer));
    const std::string title = escape_markup(offer.title);
    const std::string picture =
        escape_markup("http://img01.taobaocdn.localhost:" + std::to_string(catalogue.port()) + "/img/list/" +
                      offer.id + ".jpg");
    switch (style) {
        case PageStyle::Street:
            return "<li class=\"offer-item\">\n<div class=\"image\">\n    <a href=\"" + address +
                   "\" title=\"" + title + "\" target=\"_blank\"><img src=\"" + picture +
                   "\" alt=\"\"></a>\n</div>\n"
                   "<div class=\"price\"><span class=\"rmb\">&yen;</span>\n        \t<em>" +
                   offer.price + "</em></div>\n<p class=\"name\"><a href=\"" + address + "\">" + title +
                   "</a></p>\n</li>\n";
        case PageStyle::Mall:
            return "<li class=\"offer-item\">\n<div class=\"pic\"><img src=\"" + picture +
                   "\" alt=\"\"></div>\n<div class=\"title\">\n<a href=\"" + address +
                   "\" target=\"_blank\">" + title +
                   "</a>\n</div>\n<div class=\"attributes\"><span class=\"rmb\">￥</span>\n        \t<em>" +
                   offer.price + "</em></div>\n</li>\n";
        default:
            // The sold count is the last character of the offer id minus '0': an id ending in 7
            // shows "成交7笔".
            return "<li class=\"offer-item\">\n<div class=\"image\"><a href=\"" + address +
                   "\" target=\"_blank\"><img src=\"" + picture +
                   "\" alt=\"\"></a></div>\n<div class=\"title\"><a href=\"" + address +
                   "\" target=\"_blank\">" + title +
                   "</a></div>\n<div class=\"attributes\"><span class=\"rmb\">￥</span> <em>" + offer.price +
                   "</em> <span class=\"sold\">成交" + std::to_string(offer.id.back() - '0') +
                   "笔</span></div>\n</li>\n";
    }
}

enum class ListKind { Shop, Category };

// Writes the summary line that states the offer count and the page count, in the wording and
// markup of each style and list kind.
std::string count_markers(PageStyle style, ListKind kind, std::size_t offer_count, int page_count) {
    const std::string offers = std::to_string(offer_count);
    const std::string pages = std::to_string(page_count);
    // Zero offers give the same summary in every style, with no page count.
    if (offer_count == 0) {
        return "<div class=\"summary\">本店共 <a href=\"#\" class=\"erinfo_wplist\">0条</a> 供应信息</div>\n";
    }
    // The quirks form leaves the class attribute unquoted, the standards form quotes it; Classic
    // and ClassicFallback use the first, Street and Mall the second.
    const std::string quirks_pages = "<em class=page-count>" + pages + "</em>页";
    const std::string standards_pages = "<em class=\"page-count\">" + pages + "</em>页";
    const std::string list_fallback = "共搜索到<em><span>" + offers + "</span></em>个符合条件的产品";
    std::string markers;
    switch (style) {
        case PageStyle::Classic:
            markers = "共 <em class=\"num offer-count\">" + offers + "</em>条 供应信息，" + quirks_pages;
            break;
        case PageStyle::ClassicFallback:
            markers = kind == ListKind::Shop
                          ? "本店共 <a href=\"#\" class=\"more erinfo_wplist\">" + offers +
                                "条</a> 供应信息，第 1/<b class=ui-page-s-len>" + pages + "</b>"
                          : list_fallback + "，" + quirks_pages;
            break;
        case PageStyle::Street:
            markers = (kind == ListKind::Shop ? "共<em class=\"offer-count\">" + offers + "</em>条"
                                              : list_fallback) +
                      "，" + standards_pages;
            break;
        case PageStyle::Mall:
            markers = "共<em class=\"offer-count\">" + offers + "</em>条，" + standards_pages;
            break;
    }
    return "<div class=\"summary\">" + markers + "</div>\n";
}

// The current and total page numbers go into a JSON data-config attribute in single quotes. Page 1
// of 3 gets only a "next" link to base_address + "2"; page 3 of 3 gets only "prev" to base_address
// + "2"; a page past the end gets only "prev".
std::string pager(const std::string& base_address, int page_number, int page_count) {
    std::string text = "<div class=\"pagination\" data-config='{\"widget\":\"分页器\",\"current\":" +
                       std::to_string(page_number) + ",\"total\":" + std::to_string(page_count) + "}'>\n";
    if (page_number > 1) {
        text += "<a class=\"prev\" href=\"" + escape_markup(base_address + std::to_string(page_number - 1)) +
                "\">上一页</a>\n";
    }
    if (page_number < page_count) {
        text += "<a class=\"next\" href=\"" + escape_markup(base_address + std::to_string(page_number + 1)) +
                "\">下一页</a>\n";
    }
    return text + "</div>\n";
}

std::string list_page(const Catalogue& catalogue, const Shop& shop, ListKind kind, const std::string& heading,
                      const std::vector<std::size_t>& offers, int page_number,
                      const std::string& base_address) {
    // Rounds up: 25 offers with page size 10 give 3 pages; no offers give 0 pages.
    const int page_count =
        offers.empty() ? 0 : static_cast<int>((offers.size() + shop.page_size - 1) / shop.page_size);
    std::string html = page_head(shop.style, shop.name + " - " + heading);
    html += "<div class=\"shop-header\"><h1>" + escape_markup(shop.name) + "</h1></div>\n";
    html += count_markers(shop.style, kind, offers.size(), page_count);
    html += "<ul class=\"offer-list\">\n";
    // Indices in `offers` point into the catalogue's whole offer list, not into the shop's.
    for (std::size_t index : offers_on_page(offers, shop.page_size, page_number)) {
        html += offer_item(catalogue, shop.style, catalogue.offers()[index]);
    }
    html += "</ul>\n";
    // Without offers there is neither a pager nor the recommended offer.
    if (page_count > 0) {
        html += pager(base_address, page_number, page_count);
        // The recommended block shows the catalogue offer at shop.decoy_offer in the shop's own
        // item markup.
        html += "<div class=\"recommend\"><h3>猜你喜欢</h3>\n<ul>\n" +
                offer_item(catalogue, shop.style, catalogue.offers()[shop.decoy_offer]) + "</ul>\n</div>\n";
    }
    html += "</body>\n</html>\n";
    // Everything above, literals included, is UTF-8; the page becomes GBK only here, which matches
    // the charset the heads declare.
    return common::utf8_to_gbk(html);
}

// The caller passes the whole title element, so a page can have none (the security check passes an
// empty one).
std::string simple_page(const std::string& title_element, const std::string& body) {
    return common::utf8_to_gbk("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n" + title_element +
                               "</head>\n<body>\n" + body + "</body>\n</html>\n");
}

}  // namespace

std::vector<std::size_t> offers_on_page(const std::vector<std::size_t>& offers, int page_size,
                                        int page_number) {
    std::vector<std::size_t> page;
    // Page numbers start at 1; 0 or below gives no offers. Page 2 of size 10 takes entries 10 to
    // 19, fewer at the end of the list, none past it.
    if (page_number < 1) {
        return page;
    }
    const std::size_t first = static_cast<std::size_t>(page_number - 1) * static_cast<std::size_t>(page_size);
    for (std::size_t i = first; i < offers.size() && i < first + static_cast<std::size_t>(page_size); ++i) {
        page.push_back(offers[i]);
    }
    return page;
}

std::string offer_page(const Catalogue& catalogue, const Offer& offer) {
    // Both title forms occur: "<title>" and, on every other offer, "<title >".
    const bool second_form = (offer.id.back() - '0') % 2 == 1;
    const std::string title = escape_markup(offer.title);
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n" +
                       std::string(second_form ? "<title >" : "<title>") + title + "</title>\n";
    // The config object mixes quoted and unquoted keys and both quote styles for values.
    html += "<script type=\"text/javascript\">\nvar iDetailConfig = {\n  'catid':'" + offer.category_id +
            "',\n  offer_id:\"" + offer.id + "\",\n  'unit':'" + offer.unit +
            "'\n};\n</script>\n</head>\n<body>\n";
    html += "<h1 class=\"d-title\">" + title + "</h1>\n<div class=\"price\">￥" + offer.price + "</div>\n";
    // The shop link goes to the host named "shop" plus the offer's shop number.
    html += "<div class=\"shop\"><a href=\"http://" + catalogue.host("shop" + std::to_string(offer.shop)) +
            "/\">进入店铺</a></div>\n</body>\n</html>\n";
    return common::utf8_to_gbk(html);
}

std::string shop_list_page(const Catalogue& catalogue, const Shop& shop, int page_number) {
    // Following pages are reached by appending the page number to this address.
    const std::string base =
        "http://" + catalogue.host("shop" + std::to_string(shop.number)) + "/page/offerlist.htm?&pageNum=";
    return list_page(catalogue, shop, ListKind::Shop, "供应产品", shop.offers, page_number, base);
}

std::string category_page(const Catalogue& catalogue, const Shop& shop, const Category& category,
                          int page_number) {
    const std::string host = "http://" + catalogue.host("shop" + std::to_string(shop.number));
    std::string base;
    // The category's key goes into a scid query, an offerlist_KEY path, or, for any other kind, a
    // catId query.
    switch (category.kind) {
        case CategoryKind::Scid:
            base = host + "/search.htm?&search=y&scid=" + category.key +
                   "&viewType=grid&orderType=_hotsell&pageNum=";
            break;
        case CategoryKind::OfferlistPath:
            base = host + "/page/offerlist_" + category.key + ".htm?&pageNum=";
            break;
        default:
            base = host + "/search.htm?&search=y&catId=" + category.key +
                   "&viewType=grid&orderType=_hotsell&pageNum=";
            break;
    }
    return list_page(catalogue, shop, ListKind::Category, category.name, category.offers, page_number, base);
}

std::string bulk_list_page(const Catalogue& catalogue, const Shop& shop, std::size_t offer_count,
                           std::size_t padding_bytes) {
    // With 100 offers and 500,000 padding bytes each item gets at least 5,000 bytes; the filler is
    // repeated whole, so the padding can run up to one filler beyond. With no offers the whole
    // amount is written once after the list.
    const std::size_t per_offer = offer_count == 0 ? padding_bytes : padding_bytes / offer_count;
    const std::string filler =
        "<div class=\"desc\"><span class=\"tag\">热销</span><p>Cotton &amp; linen, 95% 棉. Size S M L "
        "XL.</p></div>\n";
    std::string html = page_head(shop.style, shop.name + " - 全部产品");
    html += count_markers(shop.style, ListKind::Shop, offer_count, 1);
    html += "<ul class=\"offer-list\">\n";
    std::string padding;
    while (padding.size() < per_offer) {
        padding += filler;
    }
    for (std::size_t i = 0; i < offer_count; ++i) {
        std::string item =
            offer_item(catalogue, shop.style, catalogue.offers()[i % catalogue.offers().size()]);
        // "</li>\n" is 6 characters, so the padding goes inside the item, just before its closing
        // tag.
        item.insert(item.size() - 6, padding);  // before "</li>\n"
        html += item;
    }
    html += "</ul>\n";
    if (offer_count == 0) {
        html += padding;
    }
    // A pager of page 1 of 1 has neither link.
    html += pager("?pageNum=", 1, 1) + "</body>\n</html>\n";
    return common::utf8_to_gbk(html);
}

std::optional<CasePage> browser_case_page(const Catalogue& catalogue, const Shop& shop, std::string_view kind,
                                          int page_number) {
    const std::string shop_host = "http://" + catalogue.host("shop" + std::to_string(shop.number));
    // The page in UTF-8, without the meta element that names its charset unless asked for.
    const auto utf8_page = [&](bool keep_meta) {
        // The list page comes out of shop_list_page as GBK and is converted back to UTF-8, so the
        // text matches what a byte-order mark or utf-8 declaration promises.
        std::string page = common::gbk_to_utf8(shop_list_page(catalogue, shop, page_number));
        if (!keep_meta) {
            // Both meta forms that page_head can write are removed, each only once; which one is
            // present depends on the shop's style.
            for (const std::string_view meta :
                 {std::string_view("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n"),
                  std::string_view("<meta charset=\"gbk\">\n")}) {
                if (const std::size_t at = page.find(meta); at != std::string::npos) {
                    page.erase(at, meta.size());
                }
            }
        }
        return page;
    };
    // The UTF-8 byte-order mark.
    const std::string mark = "\xEF\xBB\xBF";
    if (kind == "bom-header") {
        return CasePage{mark + utf8_page(false), "text/html; charset=gbk"};
    }
    if (kind == "bom-meta") {
        return CasePage{mark + utf8_page(true), "text/html"};
    }
    if (kind == "bom-none") {
        return CasePage{mark + utf8_page(false), "text/html"};
    }
    if (kind == "late-charset") {
        std::string page = utf8_page(false);
        std::string description;
        // The description fills more than 1,024 bytes, so the utf-8 meta element that follows it
        // starts beyond the first 1,024 bytes of the head.
        while (description.size() < 1100) {
            description += "Cotton and linen, factory prices, shipped the same day. ";
        }
        const std::size_t head = page.find("<head>\n");
        if (head != std::string::npos) {
            // Inserted just after "<head>\n", which is 7 characters, so it comes ahead of the
            // title.
            page.insert(head + 7, "<meta name=\"description\" content=\"" + description +
                                      "\">\n<meta charset=\"utf-8\">\n");
        }
        return CasePage{page, "text/html"};
    }
    if (kind.starts_with("deep-")) {
        // The text after "deep-" is the number of divs; a count below 0 or above 1,000,000 gives
        // no page.
        const std::int64_t tags = common::text_to_int(kind.substr(5));
        if (tags < 0 || tags > 1000000) {
            return std::nullopt;
        }
        // At most three offers, fewer when the shop has fewer.
        const std::vector<std::size_t> three(
            shop.offers.begin(),
            shop.offers.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, shop.offers.size())));
        std::string page = list_page(catalogue, shop, ListKind::Shop, "供应产品", three, 1,
                                     shop_host + "/page/offerlist.htm?&pageNum=");
        std::string divs;
        // Each "<div>" is 5 bytes, so the reserve fits all of them.
        divs.reserve(static_cast<std::size_t>(tags) * 5);
        for (std::int64_t i = 0; i < tags; ++i) {
            divs += "<div>";
        }
        // The first "</ul>\n" on the page closes the offer list, since the recommended block comes
        // after it; the divs stay unclosed inside the list. This page stays GBK, as list_page
        // returns it.
        page.insert(page.find("</ul>\n"), divs);
        return CasePage{page, "text/html"};
    }
    if (kind == "refresh-lock") {
        // A refresh with delay 0 sends the browser on at once to checkcode.htm on the "sec" host.
        return CasePage{simple_page("<meta http-equiv=\"refresh\" content=\"0;url=http://" +
                                        catalogue.host("sec") + "/checkcode.htm?from=refresh\">\n",
                                    "<p>正在跳转……</p>\n"),
                        "text/html"};
    }
    return std::nullopt;
}

std::string security_check_page() {
    return simple_page(
        "",
        "<div class=\"sec-check\">\n<p>您的访问过于频繁，请完成安全验证后继续访问。</p>\n"
        "<form method=\"get\" action=\"/checkcode.htm\"><input name=\"code\"> <button>验证</button></form>\n"
        "</div>\n");
}

std::string login_page() {
    return simple_page("<title>会员登录</title>\n",
                       "<form id=\"login-form\" method=\"post\" action=\"/member/signin.htm\">\n"
                       "<label>会员名：<input name=\"loginId\"></label>\n"
                       "<label>密码：<input type=\"password\" name=\"password\"></label>\n"
                       "<button type=\"submit\">登录</button>\n</form>\n");
}

std::string login_done_page() {
    return simple_page("<title>登录成功</title>\n", "<p>登录成功，请关闭本窗口。</p>\n");
}

std::string not_found_page() {
    return simple_page("<title>404</title>\n", "<p>您访问的页面不存在。</p>\n");
}

}  // namespace quorvane::sim
