#include "markup/render_markup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "markup/depth_cap.h"
#include "markup/html_page.h"
#include "markup/page_load.h"

namespace quorvane::markup {
namespace {

using common::literals::operator""_gbk;

struct RenderCase {
    const char* name;
    const char* html;      // UTF-8 page
    const char* rendered;  // expected markup, UTF-8 (compared after conversion to GBK)
};

class RenderHtmlTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderHtmlTest, RendersTheDocumentElement) {
    const RenderCase& c = GetParam();
    EXPECT_EQ(render_html(c.html).markup, common::utf8_to_gbk(c.rendered));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RenderHtmlTest,
    ::testing::Values(
        RenderCase{
            "LegacyNamesQuotingAndBreaks",
            "<html><head><title>T</title></head><body><div class=\"title\" id='a-1_b'>"
            "<a href=\"http://s.test/offer/1.html?a=1&amp;b=2\" target=_blank title='say \"hi\"'>Go</a>"
            "</div><p class=\"x y\">t</p></body></html>",
            "<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY>\r\n<DIV class=title id=a-1_b>"
            "<A href=\"http://s.test/offer/1.html?a=1&amp;b=2\" target=_blank title=\"say &quot;hi&quot;\">"
            "Go</A></DIV>\r\n<P class=\"x y\">t</P></BODY></HTML>"},
        RenderCase{"LegacyEmptyValueVoidElementsAndText",
                   "<body><input disabled><br><img src=a.jpg>a &amp; b &lt;c&gt;\xC2\xA0</body>",
                   "<HTML><HEAD></HEAD><BODY><INPUT disabled=\"\">\r\n<BR><IMG src=\"a.jpg\">"
                   "a &amp; b &lt;c&gt;&nbsp;</BODY></HTML>"},
        RenderCase{
            "LegacyBlockElementsEachGetABreak",
            "<table><tr><td>1</td></tr></table><ul><li>x</li></ul><h2>h</h2><center>c</center>",
            "<HTML><HEAD></HEAD><BODY>\r\n<TABLE>\r\n<TBODY>\r\n<TR>\r\n<TD>1</TD></TR></TBODY></TABLE>"
            "\r\n<UL>\r\n<LI>x</LI></UL>\r\n<H2>h</H2>\r\n<CENTER>c</CENTER></BODY></HTML>"},
        RenderCase{"LegacyScriptIsRawTextAndCommentsStay",
                   "<body><!-- c --><script>if (a < b && c) {}</script></body>",
                   "<HTML><HEAD></HEAD><BODY><!-- c --><SCRIPT>if (a < b && c) {}</SCRIPT></BODY></HTML>"},
        RenderCase{"NoscriptKeepsItsEscaping",
                   "<!DOCTYPE html><body><noscript>a &amp; <b>b</b></noscript></body>",
                   "<html><head></head><body><noscript>a &amp; <b>b</b></noscript></body></html>"},
        RenderCase{"LegacyNoscriptKeepsItsEscaping", "<body><noscript>a &amp; &lt;i&gt;</noscript></body>",
                   "<HTML><HEAD></HEAD><BODY><NOSCRIPT>a &amp; &lt;i&gt;</NOSCRIPT></BODY></HTML>"},
        RenderCase{
            "StandardsQuotesEverythingAndKeepsWhitespace",
            "<!DOCTYPE html>\n<html><head></head><body>\n<div class=image id=x>"
            "<a href='u?a=1&amp;b=\"2\"' title=\"\xC2\xA0\">a &amp; b &lt;c&gt;\xC2\xA0</a></div>\n"
            "<br></body></html>",
            "<html><head></head><body>\n<div class=\"image\" id=\"x\">"
            "<a href=\"u?a=1&amp;b=&quot;2&quot;\" title=\"&nbsp;\">a &amp; b &lt;c&gt;&nbsp;</a></div>\n"
            "<br></body></html>"},
        RenderCase{"CharactersGbkLacksBecomeReferences",
                   "<!DOCTYPE html><html><head></head><body><span>\xC2\xA5</span>\xEF\xBF\xA5 \xE2\x82\xAC "
                   "\xF0\x9F\x98\x80 \xC2\xA9 \xE4\xB8\xAD</body></html>",
                   "<html><head></head><body><span>&yen;</span>\xEF\xBF\xA5 \xE2\x82\xAC &#128512; &copy; "
                   "\xE4\xB8\xAD</body></html>"}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

TEST(RenderMarkupTest, YenSignAndFullWidthYenKeepTheirForms) {
    const std::string markup = render_html("<!DOCTYPE html><p>\xC2\xA5\xEF\xBF\xA5</p>").markup;
    EXPECT_NE(markup.find("<p>&yen;\xA3\xA4</p>"), std::string::npos) << markup;
}

TEST(RenderMarkupTest, NoLineBreakAtTheVeryStart) {
    MarkupDocument document;
    document.root = MarkupNode::element("div", {{"class", "attributes"}},
                                        {MarkupNode::text_node("a"), MarkupNode::element("p")});
    EXPECT_EQ(render_markup(document, MarkupForm::legacy), "<DIV class=attributes>a\r\n<P></P></DIV>");
    EXPECT_EQ(render_markup(document, MarkupForm::standards), "<div class=\"attributes\">a<p></p></div>");
}

TEST(RenderMarkupTest, CallerCanForceTheForm) {
    MarkupDocument document = parse_html("<!DOCTYPE html><title>x</title><div class=a></div>");
    EXPECT_EQ(render_markup(document), render_markup(document, MarkupForm::standards));
    EXPECT_EQ(render_markup(document, MarkupForm::legacy),
              "<HTML><HEAD><TITLE>x</TITLE></HEAD><BODY>\r\n<DIV class=a></DIV></BODY></HTML>");
}

struct DoctypeCase {
    const char* name;
    const char* doctype;
    DocumentMode mode;
};

class DoctypeModeTest : public ::testing::TestWithParam<DoctypeCase> {};

TEST_P(DoctypeModeTest, DecidesModeAndForm) {
    const DoctypeCase& c = GetParam();
    const std::string html = std::string(c.doctype) + "<html><body><div class=a>x</div></body></html>";
    EXPECT_EQ(document_mode(parse_html(html).doctype), c.mode);
    const std::string markup = render_html(html).markup;
    const bool legacy = c.mode == DocumentMode::quirks;
    EXPECT_EQ(markup.rfind(legacy ? "<HTML>" : "<html>", 0), 0u) << markup;
}

INSTANTIATE_TEST_SUITE_P(
    Doctypes, DoctypeModeTest,
    ::testing::Values(
        DoctypeCase{"None", "", DocumentMode::quirks},
        DoctypeCase{"Html401TransitionalWithoutSystemId",
                    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
                    DocumentMode::quirks},
        DoctypeCase{"Html401TransitionalWithSystemId",
                    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                    "\"http://www.w3.org/TR/html4/loose.dtd\">",
                    DocumentMode::limited_quirks},
        DoctypeCase{
            "Html401Strict",
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
            DocumentMode::no_quirks},
        DoctypeCase{"Html32PrefixLowerCase", "<!doctype html public \"-//w3c//dtd html 3.2 final//en\">",
                    DocumentMode::quirks},
        DoctypeCase{
            "Html40TransitionalPrefixWithSystemId",
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" \"http://x.test/a.dtd\">",
            DocumentMode::quirks},
        DoctypeCase{"WholePublicIdHtml", "<!DOCTYPE html PUBLIC \"HTML\">", DocumentMode::quirks},
        DoctypeCase{"IbmSystemId",
                    "<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">",
                    DocumentMode::quirks},
        DoctypeCase{"NameOtherThanHtml", "<!DOCTYPE foo>", DocumentMode::quirks},
        DoctypeCase{"Xhtml10Transitional",
                    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
                    DocumentMode::limited_quirks},
        DoctypeCase{"Html5", "<!DOCTYPE html>", DocumentMode::no_quirks},
        DoctypeCase{"Html5LegacyCompat", "<!DOCTYPE html SYSTEM \"about:legacy-compat\">",
                    DocumentMode::no_quirks},
        DoctypeCase{"ForcedByStrayWord", "<!DOCTYPE html foo>", DocumentMode::quirks},
        DoctypeCase{"ForcedByPublicWithoutId", "<!DOCTYPE html PUBLIC>", DocumentMode::quirks},
        DoctypeCase{"ForcedBySystemWithoutId", "<!DOCTYPE html SYSTEM>", DocumentMode::quirks}),
    [](const ::testing::TestParamInfo<DoctypeCase>& info) { return std::string(info.param.name); });

// An engine that parsed with scripting on hands the noscript content over as one raw text, which is
// written back as it stands.
TEST(RenderMarkupTest, NoscriptRawTextOfAScriptingParserIsWrittenAsItIs) {
    MarkupDocument document;
    document.doctype = MarkupDoctype{"html", std::nullopt, std::nullopt};
    document.scripting = true;
    document.root = MarkupNode::element(
        "html", {}, {MarkupNode::element("noscript", {}, {MarkupNode::text_node("a &amp; <b>b</b>")})});
    EXPECT_EQ(render_markup(document), "<html><noscript>a &amp; <b>b</b></noscript></html>");
}

TEST(RenderHtmlTest, TitleIsCollapsedAndInGbk) {
    const RenderedPage page = render_html("<html><head><title>\n  店铺  首页\n</title></head></html>");
    EXPECT_EQ(page.title, "店铺 首页"_gbk);
    EXPECT_EQ(render_html("<p>no title</p>").title, "");
}

// The crawler cuts list pages at the pager's marker, a quoted attribute value holding the pager's name.
TEST(RenderHtmlTest, PagerMarkerAppearsInBothForms) {
    const std::string pager = "<div class=\"pager\" data-config='{\"name\":\"分页器\"}'>1</div>";
    for (const std::string doctype : {"", "<!DOCTYPE html>"}) {
        const std::string markup = render_html(doctype + pager).markup;
        EXPECT_NE(markup.find("分页器&quot"_gbk), std::string::npos) << markup;
    }
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Like a browser's, the tree stops growing deeper at 512 levels (html is the first): an element that would
// open deeper becomes a sibling under the element at the limit, keeping the text that follows it but no
// elements. The parser sees the deepest part already flattened by the depth pre-pass, and the shape must
// be the same on both sides of where it starts.
TEST(RenderHtmlTest, DeeplyNestedPageTakesTheBrowsersShape) {
    std::string html = "<!DOCTYPE html>";
    std::string nested;
    std::string flat;
    for (int i = 1; i <= 2000; ++i) {
        const std::string text = "t" + std::to_string(i);
        html += "<div>" + text;
        (i <= 510 ? nested : flat) += "<div>" + text + (i <= 510 ? "" : "</div>");
    }
    EXPECT_EQ(render_html(html).markup,
              "<html><head></head><body>" + nested + flat + repeated("</div>", 510) + "</body></html>");

    // End tags of the flattened elements close nothing above the limit; those of the nested ones close them.
    html = "<!DOCTYPE html>" + repeated("<span>", 1000) + "x" + repeated("</span>", 1000) + "<b>after</b>";
    EXPECT_EQ(render_html(html).markup, "<html><head></head><body>" + repeated("<span>", 510) +
                                            repeated("<span></span>", 489) + "<span>x</span>" +
                                            repeated("</span>", 510) + "<b>after</b></body></html>");
}

// The headless engine renders straight from the parser's tree; the engine-neutral document the parser also
// builds is the reference: the same markup and title for every shape of page, below the depth limit too.
TEST(RenderHtmlTest, TheParsersTreeRendersAsTheDocumentDoes) {
    const std::string deep_tail =
        "<!-- c --><My-Widget data-x=1>w</My-Widget><img src=a.jpg><br>"
        "<script>if (a < b) {}</script><template><i>t</i></template>"
        "<svg viewBox=\"0 0 1 1\"><foreignObject><b>f</b></foreignObject></svg>"
        "<p>tail &amp; \xC2\xA5</p>";
    const std::string pages[] = {
        "<html><head><title> a  b </title></head><body><My-Widget>x</My-Widget><!--c--></body></html>",
        "<!DOCTYPE html><table><tr><td>1<td>2</table><noscript><b>n</b></noscript><select><option>o</select>",
        "<!DOCTYPE html>" + repeated("<div>", 600) + deep_tail + repeated("<span>s", 20) + "after",
        repeated("<div>d", 511) + "<!--x--><title>deep</title>" + deep_tail,
        "<!DOCTYPE html>" + repeated("<em>", 520) + "<xmp>a<b</xmp><textarea>t</textarea>" + deep_tail,
    };
    for (const std::string& page : pages) {
        const HtmlTree tree{std::string(page)};
        const MarkupDocument document = parse_html(page);
        EXPECT_EQ(tree.render(), render_markup(document)) << page.substr(0, 80);
        EXPECT_EQ(tree.title(), document_title(document)) << page.substr(0, 80);
    }
}

// The markup is converted to GBK as it is written, in steps; characters GBK lacks on either side of a
// step's end keep their references.
TEST(RenderHtmlTest, LargePagesConvertWhole) {
    std::string body;
    std::string rendered;
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) {
        const std::string n = std::to_string(i);
        body += "<p class=c" + n + ">\xC2\xA5" + n + "\xF0\x9F\x98\x80\xE4\xB8\xAD</p>";
        rendered += "<p class=\"c" + n + "\">&yen;" + n + "&#128512;\xE4\xB8\xAD</p>";
    }
    EXPECT_EQ(render_html("<!DOCTYPE html><body>" + body).markup,
              common::utf8_to_gbk("<html><head></head><body>" + rendered + "</body></html>"));
}

// On a large page the parser's memory is cut while it reads (the text behind it given back, the attributes
// of closed elements shortened) and the tree given back as it is written: the page must still read as the
// same piece repeated reads when small, with the tree builder's moves (misnested formatting elements,
// a late body tag, a meta element in the body), unknown elements named from the text,
// and the same for a page with foreign elements, whose text is kept.
TEST(RenderHtmlTest, LargePagesReadAsTheirPiecesDo) {
    const std::string piece =
        "<li class=\"offer\" data-n=\"1\"><div class=\"pic\"><a href=\"http://x/o.html\" target=_blank>"
        "<img src=\"http://x/i.jpg\" alt=\"\"></a></div>\n<p class=p><b class=b>bold<i class=i>both</b>"
        "italic</i></p><a href=\"#a\"><div class=in>in a</div></a><My-Item data-k=v>unknown</My-Item>"
        "<p class=open>\xE4\xB8\xAD &yen;"
        "<meta name=m content=c><x-widget>w</x-widget></li>\n";
    for (const std::string& foreign : {std::string(), std::string("<svg viewBox=\"0 0 1 1\"><g/></svg>")}) {
        const auto page = [&](int pieces) {
            return "<!DOCTYPE html><html><head><title>t</title></head><body class=a>" + foreign + "<ul>" +
                   repeated(piece, pieces) + "</ul><body class=late data-b=2><p>end</p></body></html>";
        };
        const std::string one = render_html(page(1)).markup;
        const std::string two = render_html(page(2)).markup;
        ASSERT_GT(two.size(), one.size());
        const std::size_t differs =
            static_cast<std::size_t>(std::mismatch(one.begin(), one.end(), two.begin()).first - one.begin());
        const std::string rendered_piece = two.substr(differs, two.size() - one.size());
        constexpr int kPieces = 16000;  // about 5.4 MB and 600,000 nodes
        std::string expected = one.substr(0, differs);
        for (int i = 1; i < kPieces; ++i) {
            expected += rendered_piece;
        }
        expected += one.substr(differs);
        const std::string large = page(kPieces);
        ASSERT_GT(large.size(), std::size_t{5} << 20);
        EXPECT_EQ(render_html(large).markup, expected) << foreign;
        EXPECT_EQ(render_markup(parse_html(large)), expected) << foreign;
        EXPECT_EQ(
            load_page(large, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n").markup,
            expected)
            << foreign;
    }
}

// Pages whose elements close, explicitly or implicitly, never reach the limit, however many elements they
// have: the pre-pass must leave them to the parser as they are.
TEST(RenderHtmlTest, TheDepthPrePassLeavesPagesOfOrdinaryDepthAlone) {
    const std::string pages[] = {
        repeated(repeated("<div>", 400) + repeated("</div>", 400), 3),
        "<ul>" + repeated("<li>item<p>para", 2000) + "</ul>",
        "<dl>" + repeated("<dt>a<dd>b", 2000) + "</dl>",
        "<table>" + repeated("<tr><td>a<td>b", 2000) + "</table>",
        repeated("<table><tr><td>c</td></tr></table>", 2000),
        repeated("<table><tbody><tr><th>h<td>c</table>", 2000),
        repeated("<table><caption>c</caption><tr><td><div>c</div></tr></table><p>after", 2000),
        repeated("<button>b</button><object>o</object><marquee>m</marquee>", 2000),
        "<select>" + repeated("<option>o", 2000) + "</select>",
        repeated("<h2>a<h3>b", 2000),
        repeated("<p>a", 2000) + repeated("<a href=x>a", 2000),
        repeated("<br/><img src=x/><input><hr>", 2000),
        "<script>" + repeated("<div>", 2000) + "</script>" + "<textarea>" + repeated("<div>", 2000) +
            "</textarea>",
        "<!--" + repeated("<div>", 2000) + "-->" + repeated("<div title='a>b' class=\"<div>\">x</div>", 2000),
    };
    for (const std::string& page : pages) {
        EXPECT_FALSE(cap_nesting_depth(page, 528).has_value()) << page.substr(0, 60);
    }
}

}  // namespace
}  // namespace quorvane::markup
