#include "markup/html_page.h"

#include <gumbo.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "markup/depth_cap.h"
#include "markup/render_markup.h"

namespace quorvane::markup {
namespace {

class GumboTree {
  public:
    explicit GumboTree(std::string_view html)
        : output_(gumbo_parse_with_options(&options(), html.data(), html.size())) {}
    ~GumboTree() {
        if (output_ != nullptr) {
            gumbo_destroy_output(&options(), output_);
        }
    }
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    const GumboOutput* get() const { return output_; }

  private:
    static const GumboOptions& options() {
        static const GumboOptions parse_options = [] {
            GumboOptions o = kGumboDefaultOptions;
            // The parser keeps a copy of the open-element stack with every error it records, which costs
            // gigabytes on a page of deeply nested unclosed tags; nothing here reads the errors.
            o.max_errors = 0;
            return o;
        }();
        return parse_options;
    }

    GumboOutput* output_;
};

std::string tag_name(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    // An element the parser does not know keeps the name written in the page, lower-cased.
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return common::ascii_lower(std::string_view(original.data, original.length));
}

// Like a browser's parser, the tree is at most this deep: elements nested deeper become children of the
// element at the limit, in document order, keeping their own text but no elements (those follow them as
// siblings). This bounds the recursion of everything that walks the tree, whatever the page.
constexpr int kMaxDepth = 512;
// The depth pre-pass flattens a little deeper than the tree's limit, so that a page it judges slightly too
// deep (it follows the tree builder's rules only as far as depth goes) still gets its exact shape here.
constexpr std::size_t kPrePassDepth = kMaxDepth + 16;

MarkupNode convert_node(const GumboNode& node, int depth);

MarkupNode element_without_children(const GumboElement& element) {
    MarkupNode converted = MarkupNode::element(tag_name(element));
    converted.attributes.reserve(element.attributes.length);
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        converted.attributes.push_back({attribute->name, attribute->value});
    }
    return converted;
}

bool is_element(const GumboNode& node) {
    return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

const GumboNode& child_at(const GumboVector& children, unsigned int i) {
    return *static_cast<const GumboNode*>(children.data[i]);
}

// Appends every descendant in `children` to `out`, in document order, as a flat list: elements without
// element children, each with the text directly inside it; comments and the text directly in `children`
// as they are.
void flatten_into(std::vector<MarkupNode>& out, const GumboVector& children) {
    constexpr std::size_t kTop = static_cast<std::size_t>(-1);
    struct Pending {
        const GumboVector* siblings;
        unsigned int index;
        std::size_t owner;  // the flattened element in `out` that their text goes into; kTop for `out`
    };
    std::vector<Pending> pending{{&children, 0, kTop}};
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.index >= top.siblings->length) {
            pending.pop_back();
            continue;
        }
        const GumboNode& child = child_at(*top.siblings, top.index++);
        const std::size_t owner = top.owner;
        if (is_element(child)) {
            out.push_back(element_without_children(child.v.element));
            pending.push_back({&child.v.element.children, 0, out.size() - 1});
        } else if (child.type == GUMBO_NODE_COMMENT || owner == kTop) {
            out.push_back(convert_node(child, kMaxDepth));
        } else {
            out[owner].children.push_back(convert_node(child, kMaxDepth));
        }
    }
}

MarkupNode convert_element(const GumboElement& element, int depth) {
    MarkupNode converted = element_without_children(element);
    if (depth + 1 >= kMaxDepth) {
        flatten_into(converted.children, element.children);
        return converted;
    }
    converted.children.reserve(element.children.length);
    for (unsigned int i = 0; i < element.children.length; ++i) {
        converted.children.push_back(convert_node(child_at(element.children, i), depth + 1));
    }
    return converted;
}

MarkupNode convert_node(const GumboNode& node, int depth) {
    switch (node.type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            return convert_element(node.v.element, depth);
        case GUMBO_NODE_COMMENT:
            return MarkupNode::comment(node.v.text.text);
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
        default:
            return MarkupNode::text_node(node.v.text.text);
    }
}

std::optional<std::string> identifier(const char* text) {
    // gumbo reports a missing identifier as the empty text; an explicitly empty one looks the same.
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace

MarkupDocument parse_html(std::string_view html_utf8) {
    MarkupDocument document;
    const std::optional<std::string> capped = cap_nesting_depth(html_utf8, kPrePassDepth);
    GumboTree tree(capped ? std::string_view(*capped) : html_utf8);
    if (tree.get() == nullptr) {
        document.root = MarkupNode::element("html");
        return document;
    }
    const GumboDocument& parsed = tree.get()->document->v.document;
    if (parsed.has_doctype) {
        // gumbo does not hand out the tokenizer's force-quirks flag, but its own quirks verdict includes it;
        // that verdict never says quirks where the standard does not (it misses some cases, which
        // document_mode's own lists supply), so it may stand in for the flag.
        document.doctype = MarkupDoctype{
            parsed.name != nullptr ? parsed.name : "", identifier(parsed.public_identifier),
            identifier(parsed.system_identifier), parsed.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS};
    }
    document.root = convert_node(*tree.get()->root, 0);
    return document;
}

RenderedPage render_html(std::string_view html_utf8) {
    const MarkupDocument document = parse_html(html_utf8);
    return RenderedPage{render_markup(document), common::utf8_to_gbk(document_title(document))};
}

}  // namespace quorvane::markup
