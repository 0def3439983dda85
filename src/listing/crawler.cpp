/*
 * Turns the plan's list pages into item-list rows. crawl_list_pages walks the pages one by one:
 * list_page_address builds each page's address from the mode and the plan, fetch_via_browser loads
 * it, and extract_page_offers matches the page templates against its text to make rows, which are
 * appended to the item list. The plan is shared state, read and advanced here, and the reporter
 * hears of progress through log lines, row counts and the wait hook.
 */
#include "listing/crawler.h"

#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "listing/browser_fetch.h"
#include "listing/listing_plan.h"
#include "listing/page_templates.h"
#include "pattern/page_regex.h"

namespace quorvane::listing {

using namespace common::literals;

std::string list_page_address(ListingMode mode, const ListingPlan& plan, int page_number) {
    const std::string n = std::to_string(page_number);
    if (mode == ListingMode::Shop) {
        return "http://" + plan.shop_host + "/page/offerlist.htm?&pageNum=" + n;
    }
    // Single mode and no mode have no list pages and get the empty address.
    if (mode != ListingMode::List) {
        return {};
    }
    switch (plan.key_kind) {
        case KeyKind::Scid:
            return "http://" + plan.shop_host + "/search.htm?&search=y&scid=" + plan.category_key +
                   "&viewType=grid&orderType=_hotsell&pageNum=" + n;
        case KeyKind::CatId:
            return "http://" + plan.shop_host + "/search.htm?&search=y&catId=" + plan.category_key +
                   "&viewType=grid&orderType=_hotsell&pageNum=" + n;
        case KeyKind::WholeAddress:
            // The stored address is used as it is, with the page query appended: page 2 gives that
            // address followed by ?&pageNum=2.
            return plan.category_key + "?&pageNum=" + n;
        case KeyKind::None:
            break;
    }
    return {};
}

PageOffers extract_page_offers(std::string_view page_text) {
    // Matching is limited to the text before the pager marker; a page without the marker is
    // searched whole.
    const std::size_t pager = common::find_text(page_text, "分页器&quot"_gbk);
    if (pager != common::npos) {
        page_text = page_text.substr(0, pager);
    }
    PageOffers result;
    pattern::PageRegex offers;
    pattern::PageRegex prices;
    // Templates are tried in order and the first with any offer match wins; the break below ends
    // the search even when none of its matches yields a row, which leaves a label with no rows.
    for (const PageTemplate& candidate : page_templates()) {
        offers.compile(candidate.offer_pattern, false);
        const std::vector<pattern::RegexMatch> offer_matches = offers.search_all(page_text);
        if (offer_matches.empty()) {
            continue;
        }
        prices.compile(candidate.price_pattern, false);
        const std::vector<pattern::RegexMatch> price_matches = prices.search_all(page_text);
        result.label = candidate.label;
        result.rows.reserve(offer_matches.size());
        // Prices pair with offers by match index j, not by rows kept: with three offer matches and
        // two price matches the third offer gets no price, and an offer dropped for lacking an id
        // still uses up its price.
        for (std::size_t j = 0; j < offer_matches.size(); ++j) {
            itemlist::ItemRow row;
            row.address = pattern::PageRegex::group_text(offer_matches[j], page_text, 1);
            row.offer_id = common::text_between(row.address, "offer/", ".html");
            if (row.offer_id.empty()) {
                continue;
            }
            row.name = pattern::PageRegex::group_text(offer_matches[j], page_text, 2);
            if (j < price_matches.size()) {
                row.price = pattern::PageRegex::group_text(price_matches[j], page_text, 1);
            }
            result.rows.push_back(std::move(row));
        }
        break;
    }
    return result;
}

void crawl_list_pages(const CollectionContext& context, int thread_number) {
    CollectionReporter& reporter = context.reporter;
    const std::string thread = std::to_string(thread_number);
    // The plan is re-read on every pass, so a change to last_page or pages_done takes effect on
    // the next page; pages_done 2 with last_page 5 reads pages 3, 4 and 5.
    while (context.plan.pages_done < context.plan.last_page) {
        const int n = context.plan.pages_done + 1;
        // pages_done advances before the fetch, so a page counts as done once it starts, even when
        // it yields no rows.
        context.plan.pages_done = n;
        const std::string address = list_page_address(context.mode, context.plan, n);
        const std::string page = common::zeros_to_blanks(fetch_via_browser(context, address));
        reporter.keep_responsive();
        reporter.log_line("  线程："_gbk + thread + "  正在读取宝贝列表 第：  "_gbk + std::to_string(n) +
                          " /" + std::to_string(context.plan.last_page) + " 页\r\n"_gbk);
        for (const itemlist::ItemRow& row : extract_page_offers(page).rows) {
            context.items.append(row);
            reporter.keep_responsive();
        }
        // This is the whole list's count, so rows already in the list before this page are
        // included.
        const int row_count = context.items.row_count();
        const std::string count_text = std::to_string(row_count);
        reporter.log_line("  线程："_gbk + thread + "  读取成功，成功提取了：  "_gbk + count_text +
                          "  个宝贝\r\n"_gbk);
        reporter.rows_added(row_count);
        // The completion line appears only after the page that reaches last_page.
        if (context.plan.pages_done == context.plan.last_page) {
            reporter.log_line("  宝贝下载完成 【共提取了：  "_gbk + count_text + "  个宝贝】\r\n"_gbk);
        }
        reporter.keep_responsive();
    }
}

}  // namespace quorvane::listing
