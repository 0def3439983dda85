// Loading documents into the node table: numbering, texts, attributes, the tolerated and the refused.
#include <gtest/gtest.h>

#include <string>

#include "common/gbk_literal.h"
#include "xml/xml_load_steps.h"
#include "xml/xml_tree.h"
#include "xml_test_support.h"

namespace quorvane::xml {
namespace {

using namespace common::literals;
using testing::describe;

// One row of the load table: the document, the quote-tracking switch passed as load's third
// argument, the expected outcome and, for a successful load, the expected describe() picture.
struct LoadCase {
    const char* what;
    std::string document;
    // Several documents appear twice with opposite values here. The pair of rows shows exactly
    // where quote tracking changes what the loader cuts at '<'.
    bool quote_aware;
    bool loads;
    std::string tree;  // describe() of the result; checked only when the load succeeds
};

// gtest finds this overload through argument-dependent lookup and prints the label instead of the
// struct's raw bytes when a row fails.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.what;
}

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

// The second argument of load is the flag that EncodingTable varies as force_utf8. Every document
// in this table is ASCII, so forcing conversion cannot change its bytes.
TEST_P(LoadTable, BuildsTheExpectedNodeTable) {
    const LoadCase& c = GetParam();
    XmlTree tree;
    // ASSERT stops the row on a wrong outcome, so a refused document is never described as if it
    // had loaded.
    ASSERT_EQ(tree.load(c.document, true, c.quote_aware), c.loads) << c.what;
    if (c.loads) {
        EXPECT_EQ(describe(tree), c.tree) << c.what;
    } else {
        // An empty table describes as the node list "" followed by " root=0". A refusal must
        // therefore discard every node, including those completed before the error.
        EXPECT_EQ(describe(tree), " root=0") << c.what << ": a failed load leaves the tree empty";
    }
}

// Each row is named by its position ("case0", "case1", ...) because the labels hold spaces and
// quotes, which test names cannot contain; PrintTo still shows the label in failures. Node numbers
// follow completion order. In "<rsp><a>1</a><a>2</a></rsp>" the first a closes as 1, the second as
// 2, and rsp closes last as 3, which also makes it the root.
INSTANTIATE_TEST_SUITE_P(
    Documents, LoadTable,
    ::testing::Values(
        LoadCase{"numbered in completion order", "<rsp><a>1</a><a>2</a></rsp>", true, true,
                 "1:a[1]^3; 2:a[2]^3; 3:rsp(1,2) root=3"},
        LoadCase{"nested numbering", "<r><x><y/></x><z>t</z></r>", true, true,
                 "1:y^2; 2:x(1)^4; 3:z[t]^4; 4:r(2,3) root=4"},
        LoadCase{"declaration and comment skipped", "<?xml version=\"1.0\"?><!-- c --><r/>", true, true,
                 "1:r root=1"},
        LoadCase{"empty document", "", true, true, " root=0"},
        LoadCase{"document without elements", " \r\n<?xml version=\"1.0\"?>\n", true, true, " root=0"},
        LoadCase{"CDATA keeps its '<'", "<a><![CDATA[x<y]]></a>", true, true, "1:a[x<y] root=1"},
        LoadCase{"CDATA replaces the whole text", "<a>pre<![CDATA[x]]>post</a>", true, true, "1:a[x] root=1"},
        LoadCase{"only the first CDATA of a text", "<a><![CDATA[x]]><![CDATA[y]]></a>", true, true,
                 "1:a[x] root=1"},
        LoadCase{"CDATA quotes do not toggle", "<r><a><![CDATA[\"]]></a><b>2</b></r>", true, true,
                 "1:a[\"]^3; 2:b[2]^3; 3:r(1,2) root=3"},
        LoadCase{"blank text emptied", "<a>  \r\n\t </a>", true, true, "1:a root=1"},
        LoadCase{"spaced text kept", "<a> x </a>", true, true, "1:a[ x ] root=1"},
        LoadCase{"entities undecoded", "<a>&lt;b&gt;&amp;</a>", true, true, "1:a[&lt;b&gt;&amp;] root=1"},
        LoadCase{"spaces around '='", "<a x = \"1\" y=\"2\"/>", true, true, "1:a{x=1,y=2} root=1"},
        LoadCase{"tabs and line breaks around '='", "<a x\t=\r\n\"1\"/>", true, true, "1:a{x=1} root=1"},
        LoadCase{"'=' spacing inside quotes removed too", "<a x=\"p = q\"/>", true, true,
                 "1:a{x=p=q} root=1"},
        LoadCase{"single quotes stay", "<a x='1'/>", true, true, "1:a{x='1'} root=1"},
        LoadCase{"duplicate attributes kept", "<a k=\"1\" k=\"2\"/>", true, true, "1:a{k=1,k=2} root=1"},
        LoadCase{"quoted space inside a value", "<a k=\"1 2\"></a>", true, true, "1:a{k=1 2} root=1"},
        LoadCase{"extra spaces and a lone '/'", "<a  k=\"1\" / ></a>", true, true, "1:a{k=1} root=1"},
        LoadCase{"text after an empty-element tag dropped", "<a><b/>tail</a>", true, true,
                 "1:b^2; 2:a(1) root=2"},
        LoadCase{"spaces in an end tag", "<a>1</ a\r\n >", true, true, "1:a[1] root=1"},
        LoadCase{"unclosed element dropped, its child kept", "<a><b/>", true, true, "1:b root=1"},
        LoadCase{"root is the last element completed", "<r><x/></r><y><z/>", true, true,
                 "1:x^2; 2:r(1); 3:z root=3"},
        LoadCase{"bytes before the first '<' with a '>'", "x>y<r/>", true, true, "1:r root=1"},
        LoadCase{"last '>' of a segment ends the tag", "<a x=\"1\">2>3<b/></a>", true, true,
                 "1:b^2; 2:a[3]{x=1>2}(1) root=2"},
        LoadCase{"'>' in text mis-reads the name", "<a>1>2</a>", true, false, ""},
        LoadCase{"quoted '<' protected", "<a t=\"x<y\">v</a>", true, true, "1:a[v]{t=x<y} root=1"},
        LoadCase{"quoted '<' cuts without quote_aware", "<a t=\"x<y\">v</a>", false, false, ""},
        LoadCase{"odd quote in text hides the next '<'", "<r><a>5\" x</a><b>\"</b></r>", true, false, ""},
        LoadCase{"odd quote harmless without quote_aware", "<r><a>5\" x</a><b>\"</b></r>", false, true,
                 "1:a[5\" x]^3; 2:b[\"]^3; 3:r(1,2) root=3"},
        LoadCase{"text before the first '<' without '>'", "abc<r/>", true, false, ""},
        LoadCase{"segment without '>'", "<r><a</r>", true, false, ""},
        LoadCase{"mismatched end tag", "<a><b></a>", true, false, ""},
        LoadCase{"end tag names are case-sensitive", "<a></A>", true, false, ""},
        LoadCase{"end tag without open element", "</a>", true, false, ""},
        LoadCase{"'/' before an end tag's '>'", "<a></a/>", true, false, ""},
        LoadCase{"text after an end tag", "<p>a <b>x</b> tail</p>", true, false, ""},
        LoadCase{"attribute without '='", "<a x></a>", true, false, ""},
        LoadCase{"line break between name and attribute", "<a\nx=\"1\"></a>", true, false, ""},
        LoadCase{"space left by the '=' pass order", "<a x \t= \"1\"/>", true, false, ""},
        LoadCase{"unterminated CDATA", "<a><![CDATA[x</a>", true, false, ""},
        LoadCase{"closer before the opener", "<a>]]><![CDATA[x</a>", true, false, ""},
        LoadCase{"empty CDATA", "<r><a><![CDATA[]]></a><b><![CDATA[ ]]>t</b></r>", true, true,
                 "1:a^3; 2:b^3; 3:r(1,2) root=3"},
        LoadCase{"CDATA section ending the document", "<a/><![CDATA[x]]>", true, true, "1:a root=1"},
        LoadCase{"document ends at its first NUL", std::string("<a>1</a>\0<b>", 12), true, true,
                 "1:a[1] root=1"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return "case" + std::to_string(info.index); });

// The first load succeeds with one node. The second document has a stray "</a>" with no open
// element, so it is refused. Afterwards the count, root and name lookups all report an empty tree;
// nothing of the earlier tree survives.
TEST(XmlLoad, FailedLoadReplacesThePreviousTree) {
    XmlTree tree;
    ASSERT_TRUE(tree.load("<a>1</a>", true, true));
    EXPECT_FALSE(tree.load("<a>1</a></a>", true, true));
    EXPECT_EQ(tree.node_count(), 0);
    EXPECT_EQ(tree.root_number(), 0);
    EXPECT_EQ(tree.name_of(0), "");
}

// One encoding row: the text that precedes the element, the force_utf8 argument of load, and
// whether the element's UTF-8 text must come back converted to GBK.
struct EncodingCase {
    const char* what;
    std::string declaration;
    bool force_utf8;
    bool converts;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.what;
}

class EncodingTable : public ::testing::TestWithParam<EncodingCase> {};

// The element always holds the same UTF-8 text. The expected value is either its GBK form, built
// with the _gbk literal, or the unchanged UTF-8 bytes, depending on converts.
TEST_P(EncodingTable, ConvertsOnlyWhenTheDeclarationAllows) {
    const EncodingCase& c = GetParam();
    const std::string utf8_text = "中文";
    XmlTree tree;
    ASSERT_TRUE(tree.load(c.declaration + "<a>" + utf8_text + "</a>", c.force_utf8, true)) << c.what;
    XmlNode node;
    ASSERT_TRUE(tree.get_node(0, node));
    EXPECT_EQ(node.text, c.converts ? "中文"_gbk : utf8_text) << c.what;
}

// Taken together, the rows fix the detection rules. The encoding name is matched without regard to
// case and spaces. Only double quotes are recognised, and a "?>" must follow. gb2312 never
// converts, even when forced. Other encodings, or no declaration at all, convert only when forced.
// The word "encoding" counts wherever it appears, even inside a comment.
INSTANTIATE_TEST_SUITE_P(
    Declarations, EncodingTable,
    ::testing::Values(
        EncodingCase{"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false, true},
        EncodingCase{"declared utf-8, spaced", "<?xml version=\"1.0\" Encoding = \" Utf-8 \" ?>", false,
                     true},
        EncodingCase{"declared gb2312", "<?xml version=\"1.0\" encoding=\"gb2312\"?>", false, false},
        EncodingCase{"gb2312 never converts", "<?xml version=\"1.0\" encoding=\"GB2312\"?>", true, false},
        EncodingCase{"other encoding, not forced", "<?xml version=\"1.0\" encoding=\"gbk\"?>", false, false},
        EncodingCase{"other encoding, forced", "<?xml version=\"1.0\" encoding=\"gbk\"?>", true, true},
        EncodingCase{"no declaration, not forced", "", false, false},
        EncodingCase{"no declaration, forced", "", true, true},
        EncodingCase{"single quotes not recognised", "<?xml version='1.0' encoding='utf-8'?>", false, false},
        EncodingCase{"no '?>' after it", "<?xml version=\"1.0\" encoding=\"utf-8\"><r>", false, false},
        EncodingCase{"without the word, from the 7th byte", "<?xml gb2312?>", true, false},
        EncodingCase{"the word anywhere counts", "<!-- encoding utf-8?> -->", false, true}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return "case" + std::to_string(info.index); });

// Conversion covers attribute values and CDATA content as well as text. The markup inside the
// CDATA section stays literal text: "<p>", "</p>".
TEST(XmlLoad, ConversionKeepsMarkupAndCdata) {
    XmlTree tree;
    ASSERT_TRUE(tree.load("<r k=\"值\"><d><![CDATA[<p>描述</p>]]></d></r>", true, true));
    EXPECT_EQ(describe(tree), "1:d[<p>" + "描述"_gbk + "</p>]^2; 2:r{k=" + "值"_gbk + "}(1) root=2");
}

TEST(XmlLoad, CharactersWithoutGbkFormAndInvalidBytesBecomeQuestionMarks) {
    XmlTree tree;
    ASSERT_TRUE(tree.load("<a>\xF0\x9F\x98\x80\xFF" + std::string("中") + "</a>", true, true));
    XmlNode node;
    ASSERT_TRUE(tree.get_node(0, node));
    EXPECT_EQ(node.text, "??" + "中"_gbk);
}

// Each CDATA section is replaced by the marker, a comma, its 1-based number and a dot. Only texts
// get the section back. An attribute value therefore keeps the placeholder "@AAAAA,1." as written.
TEST(XmlLoad, CdataPlaceholderOutsideTextStaysVisible) {
    XmlTree tree;
    tree.set_letter_source([] { return 0u; });  // marker "@AAAAA"
    ASSERT_TRUE(tree.load("<a x=\"<![CDATA[v]]>\"/>", true, true));
    EXPECT_EQ(describe(tree), "1:a{x=@AAAAA,1.} root=1");
}

// The source returns draws/5, so each group of five draws repeats one letter. The first marker,
// built from draws 0-4, is "@AAAAA", which occurs in the document, so it is drawn again. Draws 5-9
// give "@BBBBB", which does not occur, for 10 draws in all. The text keeps its literal "@AAAAA".
TEST(XmlLoad, MarkerRedrawnWhileItOccursAndRefusedAfterHundredDraws) {
    const std::string document = "<a>@AAAAA</a>";
    int draws = 0;
    XmlTree tree;
    tree.set_letter_source(
        [&draws] { return static_cast<std::uint32_t>(draws++ / 5); });  // AAAAA, BBBBB, ...
    ASSERT_TRUE(tree.load(document, true, true));
    EXPECT_EQ(draws, 10);
    XmlNode node;
    ASSERT_TRUE(tree.get_node(1, node));
    EXPECT_EQ(node.text, "@AAAAA");

    // A source that always returns 0 redraws the same marker every time. After 100 markers, that
    // is 500 draws, the load is refused and the tree emptied.
    draws = 0;
    tree.set_letter_source([&draws] {
        ++draws;
        return 0u;
    });
    EXPECT_FALSE(tree.load(document, true, true));
    EXPECT_EQ(draws, 100 * 5);
    EXPECT_EQ(tree.node_count(), 0);
}

// A marker with a number inside the range replaces the whole text, surrounding words included: "x
// @AAAAA,1. y" becomes "one". Numbers are 1-based, so 0 and 2 (with one section) stay as written.
TEST(XmlLoadSteps, RestoreCdataIgnoresNumbersOutOfRange) {
    const std::vector<std::string_view> sections = {"one"};
    EXPECT_EQ(restore_cdata("@AAAAA,1.", "@AAAAA", sections), "one");
    EXPECT_EQ(restore_cdata("x @AAAAA,1. y", "@AAAAA", sections), "one");
    EXPECT_EQ(restore_cdata("@AAAAA,2.", "@AAAAA", sections), "@AAAAA,2.");
    EXPECT_EQ(restore_cdata("@AAAAA,0.", "@AAAAA", sections), "@AAAAA,0.");
    EXPECT_EQ(restore_cdata("plain", "@AAAAA", sections), "plain");
}

// A million nested a elements. The innermost closes first and is number 1; the outermost closes
// last and is number kDepth, the root.
TEST(XmlLoad, MillionNestingLevelsLoadWalkCopyAndRelease) {
    constexpr int kDepth = 1000000;
    std::string document;
    // Each level adds 3 bytes for "<a>" and 4 for "</a>", so 7 bytes per level fill the document
    // without reallocating.
    document.reserve(kDepth * 7);
    for (int i = 0; i < kDepth; ++i) {
        document += "<a>";
    }
    for (int i = 0; i < kDepth; ++i) {
        document += "</a>";
    }
    XmlTree tree;
    ASSERT_TRUE(tree.load(document, true, true));
    EXPECT_EQ(tree.root_number(), kDepth);

    // A path of kDepth names, "a/a/.../a", walks from the root down to the innermost element,
    // number 1.
    std::string path = "a";
    for (int i = 1; i < kDepth; ++i) {
        path += "/a";
    }
    EXPECT_EQ(tree.find_number(path), 1);

    XmlTree copy = tree;
    // Node kDepth-1 is the root's only child. Removing it takes its whole subtree with it, so node
    // 1 no longer checks and even "a/a" is not found.
    EXPECT_EQ(copy.remove_node(kDepth - 1), 1);
    EXPECT_EQ(copy.check_node(1), -1);
    EXPECT_EQ(copy.find_number("a/a"), -1);
    // The original still finds the full path, so copying produced separate node storage rather
    // than a shared one.
    EXPECT_EQ(tree.find_number(path), 1) << "the copy is independent";

    // Unclosed to the end: nothing completes.
    ASSERT_TRUE(tree.load(document.substr(0, kDepth * 3), true, true));
    // The first kDepth*3 bytes are only start tags. The load still succeeds, as unclosed elements
    // are dropped, but no element completes, so the root is 0.
    EXPECT_EQ(tree.root_number(), 0);
}

}  // namespace
}  // namespace quorvane::xml
