/*
 * Checks how a page's charset is found and applied. charset_from_headers reads the Content-Type
 * charset from a block of response headers, and charset_from_meta reads the meta charset forms
 * from only an early part of the markup. decode_page tries the header, then the meta element, then
 * falls back to GBK. decode_to_utf8 is also called directly, including on pages large enough to
 * cross many of its internal steps.
 */
#include "markup/page_charset.h"

#include <gtest/gtest.h>

#include "common/charset_decoder.h"
#include "common/encoding.h"
#include "markup/page_load.h"

namespace quorvane::markup {
namespace {

TEST(PageCharset, HeaderAndMetaForms) {
    // With a redirect and then a final response in one block, the later response's charset is the
    // one returned, whatever the case of the header name or parameter, and its quotes are removed.
    EXPECT_EQ(charset_from_headers("HTTP/1.1 302 Found\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                   "HTTP/1.1 200 OK\r\ncontent-type: text/html;Charset=\"GBK\"\r\n\r\n"),
              "GBK");
    EXPECT_EQ(charset_from_headers("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"), "");
    EXPECT_EQ(charset_from_meta("<html><head><meta charset=\"utf-8\">"), "utf-8");
    EXPECT_EQ(charset_from_meta("<META charset=gb2312/>"), "gb2312");
    EXPECT_EQ(charset_from_meta("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">"),
              "big5");
    // After 1100 bytes of spaces the meta element is not found, so the scan stops early. A
    // charset= that is not inside a meta element's content does not count either.
    EXPECT_EQ(charset_from_meta(std::string(1100, ' ') + "<meta charset=utf-8>"), "");
    EXPECT_EQ(charset_from_meta("<meta name=x><p>charset=utf-8</p>"), "");
}

TEST(PageCharset, PagesAreDecodedByHeaderThenMetaThenAsGbk) {
    const std::string gbk_page = "<meta charset=gbk>\xB5\xEA";  // 店 in GBK
    const std::string utf8_page = "<meta charset=utf-8>\xE5\xBA\x97";
    EXPECT_EQ(decode_page(gbk_page, ""), "<meta charset=gbk>\xE5\xBA\x97");
    EXPECT_EQ(decode_page(utf8_page, ""), utf8_page);
    // The header wins over the meta element.
    EXPECT_EQ(decode_page(gbk_page, "Content-Type: text/html; charset=utf-8\r\n"),
              "<meta charset=gbk>\xEF\xBF\xBD\xEF\xBF\xBD");
    // With no header charset and no meta element the bytes are read as GBK. A header naming an
    // unknown charset falls back the same way instead of failing.
    EXPECT_EQ(decode_page("\xB5\xEA", ""), "\xE5\xBA\x97");
    EXPECT_EQ(decode_page("\xB5\xEA", "Content-Type: text/html; charset=no-such-thing\r\n"), "\xE5\xBA\x97");
    EXPECT_EQ(common::decode_to_utf8("\xA9", "ISO-8859-1"), "\xC2\xA9");
    EXPECT_EQ(common::decode_to_utf8("\xA4\xA4", "big5"), "\xE4\xB8\xAD");
    // An empty charset name gives no value at all, not a guessed decoding.
    EXPECT_FALSE(common::decode_to_utf8("x", "").has_value());
}

// A page far longer than the decoder's steps, with characters (and broken ones) across every step's end:
// the text is what one conversion of the whole gives.
TEST(PageCharset, LargePagesDecodeAsOneConversionWould) {
    std::string gbk;
    std::string utf8;
    // The pieces grow until the GBK text passes 600 KiB. Every 97th piece, starting with the
    // first, adds a broken byte or an incomplete UTF-8 sequence, so some of them land across step
    // ends.
    for (int i = 0; gbk.size() < 600 * 1024; ++i) {
        gbk += "<p>" + std::to_string(i) + "\xB5\xEA" + std::string(static_cast<std::size_t>(i % 7), 'x');
        utf8 += "<p>" + std::to_string(i) + "\xE5\xBA\x97\xF0\x9F\x98\x80" +
                std::string(static_cast<std::size_t>(i % 5), 'y');
        if (i % 97 == 0) {
            gbk += "\xFF";
            utf8 += "\xE4\xB8";
        }
    }
    // The expected values are the one-shot converters, so any difference means a step boundary
    // changed the text.
    EXPECT_EQ(common::decode_to_utf8(gbk, "gbk"), common::gbk_to_utf8(gbk));
    EXPECT_EQ(common::decode_to_utf8(utf8, "utf-8"), common::utf16_to_utf8(common::utf8_to_utf16(utf8)));
}

}  // namespace
}  // namespace quorvane::markup
