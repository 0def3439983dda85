// Path queries and the document accessors, on the small document of repeated items.
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml_test_support.h"

namespace quorvane::xml {
namespace {

// Every test that uses this document loads it with both flags true. The node numbers in the
// comment below follow the order in which the elements close.
constexpr const char* kItems = "<r><item><v>1</v></item><item><v>2</v></item></r>";
// Node numbers of kItems: 1 v(1), 2 item, 3 v(2), 4 item, 5 r.

class ItemsDocument : public ::testing::Test {
  protected:
    // Asserting in SetUp stops each test when the load fails, instead of running on an empty tree.
    void SetUp() override { ASSERT_TRUE(document.load(kItems, true, true)); }
    XmlDocument document;
};

struct PathCase {
    const char* path;
    std::int32_t number;  // -1 when the path finds nothing
};

// Lets gtest print the path of a failing case instead of raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class PathTable : public ItemsDocument, public ::testing::WithParamInterface<PathCase> {};

// The three lookups must agree on each path. find_number gives the node number or -1. find_node
// succeeds only for a found node and otherwise leaves node.number at 0. text_at returns that
// node's text, or the default XmlNode's empty text when nothing is found.
TEST_P(PathTable, ResolvesEveryStepForm) {
    const PathCase& c = GetParam();
    EXPECT_EQ(document.tree().find_number(c.path), c.number) << c.path;
    XmlNode node;
    EXPECT_EQ(document.tree().find_node(c.path, node), c.number > 0) << c.path;
    EXPECT_EQ(node.number, c.number > 0 ? c.number : 0) << c.path;
    XmlNode expected;
    if (c.number > 0) {
        ASSERT_TRUE(document.tree().get_node(c.number, expected));
    }
    EXPECT_EQ(document.text_at(c.path), expected.text) << c.path;
}

// A name step matches the first child with that name. "@n" takes the n-th child counted from 1, so
// "r/@2/v" is the second item's v (3). "@#n" jumps to an absolute position, where 0 is the
// document element, so "@#4/v" is 3. One trailing slash is allowed; an empty step elsewhere, a
// leading slash, a bare "@" or a zero-padded number finds nothing. The first step must reach the
// document element, so "item" alone fails.
INSTANTIATE_TEST_SUITE_P(
    Steps, PathTable,
    ::testing::Values(PathCase{"r/item/v", 1}, PathCase{"@1/item/v", 1},
                      PathCase{"R/item/v", -1},  // names are case-sensitive
                      PathCase{"r/@2/v", 3}, PathCase{"r/@3/v", -1}, PathCase{"r/@0/v", -1},
                      PathCase{"@2/item", -1}, PathCase{"@#0/item/v", 1}, PathCase{"@#4/v", 3},
                      PathCase{"@#3", 3}, PathCase{"@#9", -1}, PathCase{"@#-1/v", -1},
                      PathCase{"@#00/item", -1}, PathCase{"r", 5}, PathCase{"@1", 5}, PathCase{"@#0", 5},
                      PathCase{"r/item/v/", 1}, PathCase{"r/item/v//", -1}, PathCase{"/r/item/v", -1},
                      PathCase{"r//item/v", -1}, PathCase{"", -1}, PathCase{"/", -1}, PathCase{"@", -1},
                      PathCase{"r/@", -1}, PathCase{"r/x", -1}, PathCase{"r/item/v/x", -1},
                      PathCase{"item", -1}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return "case" + std::to_string(info.index); });

// Position -1 stands above the document element and position 0 is the document element itself. So
// stepping "r" from -1 gives 0, while a child step from 0 or from a node number returns a node
// number.
TEST_F(ItemsDocument, ResolveStepFromEachKindOfPosition) {
    const XmlTree& tree = document.tree();
    EXPECT_EQ(tree.resolve_step(-1, "r"), 0);
    EXPECT_EQ(tree.resolve_step(0, "item"), 2) << "position 0 is the document element";
    EXPECT_EQ(tree.resolve_step(4, "v"), 3);
    // "@#0" returns to position 0 from any position.
    EXPECT_EQ(tree.resolve_step(2, "@#0"), 0);
    EXPECT_EQ(tree.resolve_step(-1, "@#9"), 9) << "an absolute number is checked by whoever fetches it";
    EXPECT_EQ(tree.resolve_step(9, "@#1"), -1) << "a position that is not a live node finds nothing";
    EXPECT_EQ(tree.resolve_step(-1, "@1"), 0);
    EXPECT_EQ(tree.resolve_step(-1, "@2"), -1);
}

TEST_F(ItemsDocument, TextsCountsAndNames) {
    EXPECT_EQ(document.text_at("r/item/v"), "1");
    EXPECT_EQ(document.text_at("r/@2/v"), "2");

    EXPECT_EQ(document.child_count("r"), 2);
    EXPECT_EQ(document.child_count("r/item/v"), 0) << "an element with text but no children is found";
    EXPECT_EQ(document.child_count("r/x"), std::nullopt);

    // names starts with a stale entry, which shows that child_names replaces the list on success
    // and empties it on failure.
    std::vector<std::string> names = {"stale"};
    EXPECT_TRUE(document.child_names("r", names));
    EXPECT_EQ(names, (std::vector<std::string>{"item", "item"}));
    EXPECT_FALSE(document.child_names("r/x", names));
    EXPECT_TRUE(names.empty());
}

// Each removal of "r/item" takes the first item, so the second item becomes the one the path
// finds. node_count still reports 5 after both removals, so it does not drop when nodes are
// released.
TEST_F(ItemsDocument, RemovalWalksTheList) {
    EXPECT_TRUE(document.remove_at("r/item"));
    EXPECT_EQ(document.text_at("r/item/v"), "2");
    EXPECT_EQ(document.text_at("@#1"), "") << "released numbers are not reachable";
    EXPECT_TRUE(document.remove_at("r/item"));
    EXPECT_EQ(document.child_count("r/item"), std::nullopt);
    EXPECT_FALSE(document.remove_at("r/item"));
    EXPECT_EQ(document.child_count("r"), 0);
    EXPECT_EQ(document.tree().node_count(), 5);
}

TEST_F(ItemsDocument, DocumentElementIsFoundButNeverRemoved) {
    // Both calls report success, yet the description shows the tree unchanged: removing the
    // document element is accepted and does nothing.
    EXPECT_TRUE(document.remove_at("r"));
    EXPECT_TRUE(document.remove_at("@#0"));
    EXPECT_EQ(testing::describe(document.tree()),
              "1:v[1]^2; 2:item(1)^5; 3:v[2]^4; 4:item(3)^5; 5:r(2,4) root=5");
}

TEST_F(ItemsDocument, RemoveNodeReleasesTheSubtree) {
    XmlTree& tree = document.tree();
    // check_node gives 0 for the root and 1 for an item directly under it, and -1 for 0 and for a
    // number past the last node.
    EXPECT_EQ(tree.check_node(0), -1);
    EXPECT_EQ(tree.check_node(5), 0);
    EXPECT_EQ(tree.check_node(4), 1);
    EXPECT_EQ(tree.check_node(6), -1);

    // remove_node gives -1 for a number that is not a live node, and 0 for the root, which stays.
    // Otherwise it returns the removed node's child count and releases its descendants too, so 3
    // stops resolving.
    EXPECT_EQ(tree.remove_node(0), -1);
    EXPECT_EQ(tree.remove_node(5), 0) << "the root is never removed";
    EXPECT_EQ(tree.remove_node(4), 1) << "returns the number of children";
    EXPECT_EQ(tree.check_node(4), -1);
    EXPECT_EQ(tree.check_node(3), -1);
    EXPECT_EQ(tree.remove_node(4), -1);
    // name_of(0) gives the document element's name, and a released number gives an empty name.
    EXPECT_EQ(tree.name_of(3), "");
    EXPECT_EQ(tree.name_of(0), "r");
    EXPECT_EQ(tree.node_count(), 5);
    EXPECT_EQ(testing::describe(tree), "1:v[1]^2; 2:item(1)^5; 3:-; 4:-; 5:r(2) root=5");

    // Stale attributes and children show that get_node clears its output even when it fails.
    XmlNode node;
    node.attributes = {{"stale", "x"}};
    node.children = {9};
    EXPECT_FALSE(tree.get_node(4, node));
    EXPECT_TRUE(node.attributes.empty());
    EXPECT_TRUE(node.children.empty());
}

// This text never closes a, so a is not in the tree and d, the last element to close, becomes the
// root; removing b then releases c with it.
TEST(XmlDocument, RemovingAnElementBelowAnUnclosedOneReleasesIt) {
    XmlDocument document;
    ASSERT_TRUE(document.load("<a><b><c/></b><d/>", true, true));  // b=2 and d=3 keep parent 0
    EXPECT_EQ(testing::describe(document.tree()), "1:c^2; 2:b(1); 3:d root=3");
    EXPECT_EQ(document.tree().remove_node(2), 1);
    EXPECT_EQ(document.tree().check_node(1), -1);
    EXPECT_EQ(testing::describe(document.tree()), "1:-; 2:-; 3:d root=3");
}

// With duplicate attributes the first one wins, and attribute names are case-sensitive. A missing
// path or attribute gives nullopt, while an empty value is found as "".
TEST(XmlDocument, AttributeAtTakesTheFirstOfDuplicates) {
    XmlDocument document;
    ASSERT_TRUE(document.load("<r><item k=\"1\" k=\"2\"/></r>", true, true));
    EXPECT_EQ(document.attribute_at("r/item", "k"), "1");
    EXPECT_EQ(document.attribute_at("r/item", "K"), std::nullopt);
    EXPECT_EQ(document.attribute_at("r/x", "k"), std::nullopt);
    ASSERT_TRUE(document.load("<r><item k=\"\"/></r>", true, true));
    EXPECT_EQ(document.attribute_at("r/item", "k"), "") << "an empty value is found";
}

// On a document that was never loaded, every path form finds nothing, including "@#0" and "@1",
// which need only the document element.
TEST(XmlDocument, EmptyTreeFindsNothing) {
    XmlDocument document;
    for (const char* path : {"@1", "@#0", "@#1", "r"}) {
        EXPECT_EQ(document.text_at(path), "");
        EXPECT_EQ(document.child_count(path), std::nullopt);
        EXPECT_FALSE(document.remove_at(path));
    }
}

TEST(XmlDocument, CopiesAreIndependent) {
    XmlDocument original;
    ASSERT_TRUE(original.load(kItems, true, true));
    // Removing from the copy leaves the original alone. Renaming the node filled by find_node
    // leaves name_of(2) as "item", so that node is separate from the tree.
    XmlDocument copy = original;
    EXPECT_TRUE(copy.remove_at("r/item"));
    EXPECT_EQ(copy.text_at("r/item/v"), "2");
    EXPECT_EQ(original.text_at("r/item/v"), "1");

    XmlNode node;
    ASSERT_TRUE(original.tree().find_node("r/item", node));
    node.name = "changed";
    EXPECT_EQ(original.tree().name_of(2), "item");
}

// The list starts with an x element, which the first removal of "@1" drops. After that, each round
// reads the first item and removes the first child, giving the 300 values in order, and the
// emptied list still reports a child count of 0.
TEST(XmlDocument, WalksALongListByReadingAndRemovingTheFirst) {
    std::string text = "<rsp><list><x/>";
    for (int i = 1; i <= 300; ++i) {
        text += "<item><v>" + std::to_string(i) + "</v></item>";
    }
    text += "</list></rsp>";
    XmlDocument document;
    ASSERT_TRUE(document.load(text, true, true));
    ASSERT_TRUE(document.remove_at("rsp/list/@1"));
    std::vector<std::string> seen;
    // value_or(0) also ends the loop if the list itself were not found.
    while (document.child_count("rsp/list").value_or(0) > 0) {
        seen.push_back(document.text_at("rsp/list/item/v"));
        ASSERT_TRUE(document.remove_at("rsp/list/@1"));
    }
    ASSERT_EQ(seen.size(), 300u);
    EXPECT_EQ(seen.front(), "1");
    EXPECT_EQ(seen.back(), "300");
    EXPECT_EQ(document.child_count("rsp/list"), 0) << "the emptied list is still there";
}

}  // namespace
}  // namespace quorvane::xml
