// The pages that a browser reads differently from a naive reader (the sim's
// "/page/offerlist_browser-KIND.htm"), with what collecting each in list mode gives: the rows are the
// shop's first offers, in list order. Shared by the headless engine's tests and the engine-parity tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane::testing {

struct BrowserPageCase {
    std::string kind;
    std::string shop;        // the sim host it is served on
    std::size_t rows;        // how many of the shop's first offers become rows (its 20 offers: all pages)
    std::size_t lock_lines;  // lock lines the collection writes
};

inline std::vector<BrowserPageCase> browser_page_cases() {
    // Shop 3's pages are in standards mode (the mall template), so a page read without its doctype is
    // rendered in the legacy form and loses its prices; shop 1's are classic quirks-mode pages.
    return {
        {"bom-header", "shop3", 20, 0},    // UTF-8 with a byte-order mark, the header naming gbk
        {"bom-meta", "shop3", 20, 0},      // ... a meta element naming gbk
        {"bom-none", "shop3", 20, 0},      // ... no charset named anywhere
        {"late-charset", "shop3", 20, 0},  // UTF-8 named by a meta element after the first 1024 bytes
        {"deep-200000", "shop1", 3, 0},    // 1 MB: three offers, then 200,000 unclosed <div>
        {"refresh-lock", "shop1", 0, 6},   // a meta refresh to the security check: a line in each of the
                                           // 3 cycles of the first page and of list page 1
    };
}

inline std::string browser_page_address(const std::string& host, const std::string& kind) {
    return "http://" + host + "/page/offerlist_browser-" + kind + ".htm";
}

}  // namespace quorvane::testing
