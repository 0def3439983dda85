/*
 * Collects offers into the item list, once per click. add_to_list takes the busy flag through
 * CollectionGuard, clears the plan's category key and branches on the mode. Single mode reads one
 * offer page through the transport and appends one row. Shop and list modes read a first list page
 * through the browser; plan_and_crawl then logs the counts, stores the page count in the shared
 * plan and starts crawl_list_pages at page 1. The guard's destructor clears the flag and reapplies
 * the button rule on every exit.
 */
#include "listing/add_to_list.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "listing/browser_fetch.h"
#include "listing/crawler.h"
#include "listing/listing_plan.h"
#include "listing/page_range.h"

namespace quorvane::listing {

using namespace common::literals;
using common::text_between;
using common::trim_blanks;

namespace {

// Marks the collection busy for its lifetime; at its end the button follows the shared rule.
class CollectionGuard {
  public:
    // compare_exchange lets exactly one caller move collection_running from false to true. A
    // concurrent second caller acquires nothing, and its destructor leaves the flag alone.
    explicit CollectionGuard(const CollectionContext& context) : context_(context) {
        bool expected = false;
        acquired_ = context.busy.collection_running.compare_exchange_strong(expected, true);
        if (acquired_) {
            // With collection_running now true, the rule yields false and disables the button
            // through the same path as every other change.
            context.reporter.add_button_enabled(add_button_allowed(context.busy));
        }
    }
    ~CollectionGuard() {
        if (acquired_) {
            context_.busy.collection_running.store(false);
            context_.reporter.add_button_enabled(add_button_allowed(context_.busy));
        }
    }
    CollectionGuard(const CollectionGuard&) = delete;
    CollectionGuard& operator=(const CollectionGuard&) = delete;

    bool acquired() const { return acquired_; }

  private:
    const CollectionContext& context_;
    bool acquired_ = false;
};

// The shop's host: between "http://" and the next "/", or between "https://" and "/" when that is empty.
std::string shop_host_of(std::string_view address) {
    std::string host = trim_blanks(text_between(address, "http://", "/"));
    if (host.empty()) {
        host = trim_blanks(text_between(address, "https://", "/"));
    }
    return host;
}

// A page count text that is a positive number, as an int (a huge one saturates).
int page_count_of(std::string_view text) {
    const std::int64_t count = common::text_to_int(text);
    // Negative texts become 0 and values above INT_MAX become INT_MAX, so the cast never wraps.
    // Callers treat 0 as no count.
    return static_cast<int>(std::clamp<std::int64_t>(count, 0, INT_MAX));
}

void add_single_offer(const CollectionContext& context, const std::string& box_text) {
    CollectionReporter& log = context.reporter;
    const std::string page =
        common::zeros_to_blanks(context.transport.fetch_page(box_text, page_options(log)).body);
    const std::string offer_id = text_between(page, "offer_id:\"", "\",");
    std::string title;
    // The title is looked for only after an offer id was found. The second search covers a title
    // tag written with a space.
    if (!trim_blanks(offer_id).empty()) {
        title = text_between(page, "<title>", "</title>");
        if (title.empty()) {
            title = text_between(page, "<title >", "</title>");
        }
    }
    if (trim_blanks(offer_id).empty() || trim_blanks(title).empty()) {
        log.log_line("  地址输入不正确，未识别到宝贝！\r\n"_gbk);
        return;
    }
    context.items.append({title, "", box_text, offer_id});
    context.reporter.rows_added(context.items.row_count());
}

// The page count text of a first list page, or "1" when the page shows none but offers may be there;
// nothing when the fall-back offer count says "0" (logged).
std::optional<std::string> planned_pages(const CollectionContext& context, const std::string& page, bool shop,
                                         const std::string& fallback_count) {
    // Three patterns are tried in turn: the page-count em, then (shops only) the ui-page-s-len
    // bold, then the quoted-class form of the em.
    std::string text = text_between(page, "<em class=page-count>", "</em>页"_gbk);
    if (text.empty() && shop) {
        text = text_between(page, "<b class=ui-page-s-len>", "</b>");
    }
    if (text.empty()) {
        text = text_between(page, "<em class=\"page-count\">", "</em>页"_gbk);
    }
    // With no usable count, a fall-back offer count of exactly "0" ends the collection. Any other
    // fall-back text, including an empty one, plans a single page.
    if (page_count_of(text) <= 0) {
        if (fallback_count == "0") {
            context.reporter.log_line("  该分类未识别到宝贝！\r\n"_gbk);
            return std::nullopt;
        }
        return std::string(1, '1');
    }
    return text;
}

// The rest of a shop or list classification once the first page is read: the offer count (`fallback` is
// the mode's fall-back count), the plan, the page-range prompt above 35 pages, and the crawl.
void plan_and_crawl(const CollectionContext& context, const std::string& page, bool shop,
                    const std::string& fallback) {
    CollectionReporter& log = context.reporter;
    // The offer count is only logged; the plan uses the page count.
    std::string count = trim_blanks(text_between(page, "offer-count\">", "</em>条"_gbk));
    if (count.empty()) {
        count = fallback;
    }
    log.log_line("  共搜索到："_gbk + count + " 个商品\r\n"_gbk);
    const auto pages = planned_pages(context, page, shop, fallback);
    if (!pages) {
        return;
    }
    log.log_line("  宝贝页码从第 1 页到第  "_gbk + *pages + "  页下载，总页码数是 "_gbk + *pages +
                 " 页！\r\n"_gbk);
    // pages here holds a positive number text or "1", so last_page is at least 1. pages_done
    // restarts for the new crawl.
    context.plan.last_page = page_count_of(*pages);
    context.plan.pages_done = 0;
    // Above kPagesWithoutPrompt the reporter may narrow the range in the plan. A refusal ends the
    // collection without crawling.
    if (context.plan.last_page > kPagesWithoutPrompt && !log.ask_page_range(context.plan)) {
        return;
    }
    crawl_list_pages(context, 1);
}

void add_shop(const CollectionContext& context, const std::string& box_text) {
    CollectionReporter& log = context.reporter;
    const settings::Endpoints& endpoints = context.settings.endpoints;
    context.plan.shop_host = shop_host_of(box_text);
    const std::string& host = context.plan.shop_host;
    if (host.empty() || host == endpoints.offer_detail_host || host == endpoints.item_detail_host) {
        log.log_line("  店铺地址输入不正确，未识别到宝贝！\r\n"_gbk);
        return;
    }
    const std::string page =
        common::zeros_to_blanks(fetch_via_browser(context, "http://" + host + "/page/offerlist.htm"));
    if (page.empty()) {
        log.log_line("  店铺地址输入不正确，未识别到宝贝！\r\n"_gbk);
        return;
    }
    plan_and_crawl(context, page, true, trim_blanks(text_between(page, "erinfo_wplist\">", "条</a>"_gbk)));
}

void add_category(const CollectionContext& context, const std::string& address) {
    CollectionReporter& log = context.reporter;
    ListingPlan& plan = context.plan;
    // The checks run in order and later matches overwrite earlier ones. So offerlist_ or keywords=
    // wins over category-, which wins over catId=, which wins over scid=. Example: "…&scid=77&b=1"
    // gives the key "77".
    if (common::contains_text(address, "scid=")) {
        plan.key_kind = KeyKind::Scid;
        plan.category_key = trim_blanks(text_between(address, "&scid=", "&"));
    }
    if (common::contains_text(address, "catId=")) {
        plan.key_kind = KeyKind::CatId;
        plan.category_key = trim_blanks(text_between(address, "&catId=", "&"));
    }
    if (common::contains_text(address, "category-")) {
        plan.key_kind = KeyKind::CatId;
        plan.category_key = trim_blanks(text_between(address, "category-", "."));
    }
    if (common::contains_text(address, "offerlist_") || common::contains_text(address, "keywords=")) {
        plan.key_kind = KeyKind::WholeAddress;
        plan.category_key = trim_blanks(address);
    }
    // The key is empty when no pattern matched, or when the text between the markers was blank,
    // for example "scid=" not preceded by "&".
    if (plan.category_key.empty()) {
        log.log_line("  分类地址输入不正确，未识别到宝贝！\r\n"_gbk);
        return;
    }
    const std::string page = common::zeros_to_blanks(fetch_via_browser(context, address));
    if (page.empty()) {
        log.log_line("  店铺地址输入不正确，未识别到宝贝！1\r\n"_gbk);
        return;
    }
    plan.shop_host = shop_host_of(address);
    plan_and_crawl(context, page, false,
                   trim_blanks(text_between(page, "共搜索到<em>"_gbk, "</span></em>个符合条件的产品"_gbk)));
}

}  // namespace

void add_to_list(const CollectionContext& context) {
    // The guard lives for the whole call, so every return below, including the blank-address one,
    // releases the flag.
    CollectionGuard guard(context);
    if (!guard.acquired()) {
        return;
    }
    const std::string& box_text = context.address;
    if (trim_blanks(box_text).empty()) {
        return;
    }
    // The key is cleared before branching so that one from an earlier collection never carries
    // over; add_category sets it anew.
    context.plan.category_key.clear();
    context.plan.key_kind = KeyKind::None;
    switch (context.mode) {
        case ListingMode::Single:
            add_single_offer(context, box_text);
            break;
        case ListingMode::Shop:
            add_shop(context, box_text);
            break;
        case ListingMode::List:
            add_category(context, box_text);
            break;
        case ListingMode::None:
            break;
    }
}

}  // namespace quorvane::listing
