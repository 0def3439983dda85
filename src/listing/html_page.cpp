/*
 * Parses UTF-8 HTML with gumbo and copies the tree into the program's own MarkupDocument.
 * GumboTree owns gumbo's output for the length of one parse; convert_node and convert_element walk
 * it recursively, and parse_html adds the doctype. render_html renders the resulting document and
 * converts its title to GBK.
 */
#include "listing/html_page.h"

#include <gumbo.h>

#include <memory>
#include <string>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "listing/render_markup.h"

namespace quorvane::listing {
namespace {

// Owns the parse output and frees it at the end of its scope; copying is deleted, so the output
// cannot be freed twice.
class GumboTree {
  public:
    explicit GumboTree(std::string_view html)
        : output_(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size())) {}
    ~GumboTree() {
        // There is nothing to free when the parse gave no output.
        if (output_ != nullptr) {
            gumbo_destroy_output(&kGumboDefaultOptions, output_);
        }
    }
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    const GumboOutput* get() const { return output_; }

  private:
    GumboOutput* output_;
};

std::string tag_name(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    // An element the parser does not know keeps the name written in the page, lower-cased.
    GumboStringPiece original = element.original_tag;
    // Strips the brackets and attributes from the original tag text, leaving only the name bytes
    // to lower-case.
    gumbo_tag_from_original_text(&original);
    return common::ascii_lower(std::string_view(original.data, original.length));
}

MarkupNode convert_node(const GumboNode& node);

// Attributes keep their document order; children are converted by recursion, so the call depth
// follows the element nesting of the page.
MarkupNode convert_element(const GumboElement& element) {
    MarkupNode converted = MarkupNode::element(tag_name(element));
    converted.attributes.reserve(element.attributes.length);
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        converted.attributes.push_back({attribute->name, attribute->value});
    }
    converted.children.reserve(element.children.length);
    for (unsigned int i = 0; i < element.children.length; ++i) {
        converted.children.push_back(convert_node(*static_cast<const GumboNode*>(element.children.data[i])));
    }
    return converted;
}

MarkupNode convert_node(const GumboNode& node) {
    switch (node.type) {
        case GUMBO_NODE_ELEMENT:
        // A template element is kept as an ordinary element with its children.
        case GUMBO_NODE_TEMPLATE:
            return convert_element(node.v.element);
        case GUMBO_NODE_COMMENT:
            return MarkupNode::comment(node.v.text.text);
        case GUMBO_NODE_TEXT:
        // Text, CDATA, whitespace and any other node kind all become text nodes.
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
    GumboTree tree(html_utf8);
    // Without parse output the result is a bare html element with no doctype.
    if (tree.get() == nullptr) {
        document.root = MarkupNode::element("html");
        return document;
    }
    const GumboDocument& parsed = tree.get()->document->v.document;
    if (parsed.has_doctype) {
        // A doctype without a name gets the empty name; missing or empty identifiers stay unset.
        document.doctype =
            MarkupDoctype{parsed.name != nullptr ? parsed.name : "", identifier(parsed.public_identifier),
                          identifier(parsed.system_identifier)};
    }
    // Only the root element's subtree is converted, so nodes beside it at document level, such as
    // a comment before it, are not kept.
    document.root = convert_node(*tree.get()->root);
    return document;
}

RenderedPage render_html(std::string_view html_utf8) {
    const MarkupDocument document = parse_html(html_utf8);
    return RenderedPage{render_markup(document), common::utf8_to_gbk(document_title(document))};
}

}  // namespace quorvane::listing
