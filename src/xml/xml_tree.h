// XmlTree: the tolerant XML reader for open-API responses and the numbered node store it fills.
//
// The reader is not validating. It skips declarations, processing instructions and comments, protects
// CDATA sections, converts UTF-8 input to GBK, and keeps element texts and attribute values exactly as
// written (no entity is decoded). Elements are numbered 1..N in the order they complete (by their end
// tag, or at once for an empty-element tag), so a child always has a smaller number than its parent and
// the last element completed is the root. Reads hand out copies; the only change after a load is
// removal, which releases numbers without renumbering anything.
//
// One thread at a time uses a tree; copies are deep and independent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::xml {

struct XmlAttribute {
    std::string name;
    std::string value;

    bool operator==(const XmlAttribute&) const = default;
};

// One element, as handed out by get_node and find_node. Changing it changes nothing in the tree.
struct XmlNode {
    std::string name;                      // as written, byte for byte
    std::string text;                      // character data after the start tag; empty when blank
    std::vector<XmlAttribute> attributes;  // document order, duplicate names kept
    std::vector<std::int32_t> children;    // child element numbers, document order
    std::int32_t parent = 0;               // 0 for a top-level element
    std::int32_t number = 0;
};

// Supplies the random values behind the CDATA placeholder marker; each call gives one letter (value % 26).
using LetterSource = std::function<std::uint32_t()>;

class XmlTree {
  public:
    XmlTree() = default;

    // Replaces the whole content by the parsed document. `force_utf8` converts from UTF-8 unless the
    // declaration names gb2312 (a declared UTF-8 always converts); `quote_aware` keeps "<" bytes between
    // double quotes from cutting the document. The document ends at its first NUL byte. Returns false,
    // leaving the tree empty, on a malformed document, an unterminated CDATA section, or when no CDATA
    // marker absent from the document could be drawn.
    bool load(std::string_view document, bool force_utf8, bool quote_aware);

    // Empties the tree: no node, root number 0.
    void clear();

    // -1 for a number that is not a live node (0 or less, beyond the table, or released), 0 for the
    // root, 1 for any other live node.
    std::int32_t check_node(std::int32_t number) const;

    // Number 0 stands for the root. Empties out's attributes and children, then copies the node into
    // `out` and returns true when it is live; returns false otherwise.
    bool get_node(std::int32_t number, XmlNode& out) const;

    // Removes a node and everything below it from the tree. Returns check_node's value when that is
    // below 1 (an invalid number, or the root, which is never removed); else the number of children
    // the node had. Numbers are never reused and node_count does not change.
    std::int32_t remove_node(std::int32_t number);

    // Marks the node and its whole subtree released without unlinking it from its parent; returns the
    // number of children the node had (0 for a number outside the table). remove_node is the caller.
    std::int32_t release_subtree(std::int32_t number);

    // The node's name; number 0 stands for the root. Empty for an empty tree or a number that is not live.
    std::string name_of(std::int32_t number) const;

    // Size of the node table, released nodes included.
    std::int32_t node_count() const { return static_cast<std::int32_t>(nodes_.size()); }

    // Number of the document element; 0 when the tree is empty.
    std::int32_t root_number() const { return root_; }

    // Path queries. A path is a chain of "/"-separated steps from the document element down:
    //   name   the first child with that name (case matters); at the top, the document element's name
    //   @N     the N-th child (1-based) whatever its name; at the top only @1 (the document element)
    //   @#N    node number N wherever it is; @#0 is the document element
    // Any step starting with "@" is one of these forms; "@" alone finds nothing. A final "/" adds no
    // step; an empty step ("/a", "a//b") and an empty path find nothing.

    // Copies the node at the path into `out` (after emptying its attributes and children) and returns
    // true; false when the path finds no live node.
    bool find_node(std::string_view path, XmlNode& out) const;

    // The number of the live node at the path, -1 when none. Same walk as find_node, without the copy.
    std::int32_t find_number(std::string_view path) const;

    // One step of a walk from `position` (-1 above the document element, 0 the document element, else a
    // node number). Returns a node number, 0 for the document element, or -1 when nothing matches or the
    // position is not a live node. An "@#N" result may name a dead node; the next step or find_node
    // rejects it.
    std::int32_t resolve_step(std::int32_t position, std::string_view step) const;

    // Views of a node's contents, valid until the tree changes; empty (0, false) for a number that is not
    // a live node.
    std::string_view text_view(std::int32_t number) const;
    std::int32_t child_count_of(std::int32_t number) const;
    // The child numbers of a live node, in document order.
    std::vector<std::int32_t> children_of(std::int32_t number) const;
    // The value of the node's first attribute named exactly `name`; false when it has none.
    bool first_attribute(std::int32_t number, std::string_view name, std::string& value) const;

    // Replaces the clock-seeded generator behind the CDATA marker (tests use it to force collisions).
    void set_letter_source(LetterSource letters) { letters_ = std::move(letters); }

  private:
    friend class TreeBuilder;

    // A byte range of arena_.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct AttributeSlot {
        Span name;
        Span value;
    };
    // A stored element. Its children form a doubly linked chain so that removing any of them, the
    // first above all, costs the same whatever the list's length.
    struct StoredNode {
        Span name;
        Span text;
        std::uint32_t first_attribute = 0;
        std::uint32_t attribute_count = 0;
        std::int32_t parent = 0;
        std::int32_t first_child = 0;
        std::int32_t last_child = 0;
        std::int32_t next_sibling = 0;
        std::int32_t previous_sibling = 0;
        std::int32_t child_count = 0;
        bool released = false;
    };

    std::string_view view(Span span) const { return std::string_view(arena_).substr(span.offset, span.size); }
    const StoredNode& node(std::int32_t number) const { return nodes_[static_cast<std::size_t>(number) - 1]; }
    StoredNode& node(std::int32_t number) { return nodes_[static_cast<std::size_t>(number) - 1]; }
    bool live(std::int32_t number) const { return check_node(number) != -1; }
    std::int32_t first_child_named(std::int32_t number, std::string_view name) const;
    std::int32_t nth_child(std::int32_t number, std::int64_t position) const;

    std::vector<StoredNode> nodes_;  // node number n is nodes_[n - 1]
    std::vector<AttributeSlot> attributes_;
    std::string arena_;   // every name, text and attribute byte of the loaded document
    std::string marker_;  // CDATA placeholder marker of the last load
    std::int32_t root_ = 0;
    LetterSource letters_;
};

}  // namespace quorvane::xml
