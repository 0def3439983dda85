// How the headless engine reads a page's bytes: the charset a byte-order mark, the header or a meta element
// (early or late) names, and the meta refresh it follows.
#include "markup/page_load.h"

#include <gtest/gtest.h>

#include "common/encoding.h"

namespace quorvane::markup {
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

std::string page(std::string_view head_extra) {
    return "<!DOCTYPE html><html><head>" + std::string(head_extra) +
           "<title>中文</title></head><body><p>中文1-0</p></body></html>";
}

// 1100 bytes of head before a late meta element: past the first 1024 bytes a browser pre-scans.
std::string long_description() {
    return "<meta name=\"description\" content=\"" + std::string(1100, 'x') + "\">";
}

struct PageCase {
    const char* name;
    std::string bytes;
    std::string headers;
    std::string markup;  // UTF-8, compared after conversion to GBK
};

TEST(LoadPage, TheCharsetComesFromTheMarkThenTheHeaderThenTheMetaElementsInTheHead) {
    const std::u16string text = common::utf8_to_utf16(page(""));
    std::string utf16le = "\xFF\xFE";
    for (char16_t unit : text) {
        utf16le += static_cast<char>(unit & 0xFF);
        utf16le += static_cast<char>(unit >> 8);
    }
    const std::string gbk_header = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\n\r\n";
    const std::string plain_header = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    const std::string rendered = "<html><head><title>中文</title></head><body><p>中文1-0</p></body></html>";
    const std::string late_utf8 = long_description() + "<meta charset=\"utf-8\">";
    const PageCase cases[] = {
        // A byte-order mark wins over the header and the meta element, and is not part of the page.
        {"MarkAndHeaderCharset", std::string(kMark) + page(""), gbk_header, rendered},
        {"MarkAndMetaCharset", std::string(kMark) + page("<meta charset=\"gbk\">"), plain_header,
         "<html><head><meta charset=\"gbk\"><title>中文</title></head><body><p>中文1-0</p></body></html>"},
        {"MarkAlone", std::string(kMark) + page(""), "", rendered},
        {"Utf16Mark", utf16le, gbk_header, rendered},
        // A meta element after the first 1024 bytes, still in the head: the page is read again in UTF-8.
        {"LateMetaCharset", page(late_utf8), plain_header,
         "<html><head>" + late_utf8 + "<title>中文</title></head><body><p>中文1-0</p></body></html>"},
        // ... but not when the header has settled the charset.
        {"LateMetaCharsetUnderAHeaderCharset", page(late_utf8), gbk_header,
         common::gbk_to_utf8(common::utf8_to_gbk("<html><head>" + late_utf8)) + "<title>" +
             common::gbk_to_utf8("中文") + "</title></head><body><p>" + common::gbk_to_utf8("中文1-0") +
             "</p></body></html>"},
        // A late meta element naming the charset already in use changes nothing.
        {"LateMetaNamingGbkAgain",
         common::utf8_to_gbk(page(long_description() + "<meta charset=\"gb2312\">")), plain_header,
         "<html><head>" + long_description() +
             "<meta charset=\"gb2312\"><title>中文</title></head><body><p>中文1-0</p></body></html>"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedPage loaded = load_page(c.bytes, c.headers);
        EXPECT_EQ(common::gbk_to_utf8(loaded.markup), c.markup);
        EXPECT_FALSE(loaded.refresh.has_value());
    }
    EXPECT_EQ(load_page(std::string(kMark) + page(""), "").title, common::utf8_to_gbk("中文"));
    EXPECT_EQ(decode_page(std::string(kMark) + "<p>", gbk_header), "<p>");
}

TEST(LoadPage, MetaRefreshDeclarationsAndTheirAddresses) {
    struct RefreshCase {
        const char* content;
        std::optional<int> delay;
        const char* address;
    };
    const RefreshCase cases[] = {
        {"0;url=http://sec.test/checkcode.htm?from=x", 0, "http://sec.test/checkcode.htm?from=x"},
        {" 5 ; URL = 'next.htm' ", 5, "next.htm"},
        {"3", 3, ""},
        {"0.5, url=/p", 0, "/p"},
        {"soon;url=/p", std::nullopt, ""},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.content);
        const LoadedPage loaded = load_page(
            "<html><head><meta http-equiv=\"Refresh\" content=\"" + std::string(c.content) + "\">", "");
        ASSERT_EQ(loaded.refresh.has_value(), c.delay.has_value());
        if (c.delay) {
            EXPECT_EQ(loaded.refresh->delay_seconds, *c.delay);
            EXPECT_EQ(loaded.refresh->address, c.address);
        }
    }
    const std::string base = "http://shop1.test:8080/page/list.htm?pageNum=2";
    EXPECT_EQ(resolve_address(base, "next.htm"), "http://shop1.test:8080/page/next.htm");
    EXPECT_EQ(resolve_address(base, "/checkcode.htm"), "http://shop1.test:8080/checkcode.htm");
    EXPECT_EQ(resolve_address(base, "//sec.test/c"), "http://sec.test/c");
    EXPECT_EQ(resolve_address(base, "https://sec.test/c"), "https://sec.test/c");
    EXPECT_EQ(resolve_address(base, "?pageNum=3"), "http://shop1.test:8080/page/list.htm?pageNum=3");
    EXPECT_EQ(resolve_address(base, ""), base);
}

}  // namespace
}  // namespace quorvane::markup
