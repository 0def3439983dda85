// Raw HTML to rendered markup, for the engine that has no browser of its own: the page is parsed with an
// HTML5 parser (gumbo) and rendered in the form its doctype selects.
//
// The input is the page already decoded to UTF-8; choosing the charset is the caller's business.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "markup/markup_document.h"

namespace quorvane::markup {

struct RenderedPage {
    std::string markup;  // GBK: the document element's outer HTML (render_markup)
    std::string title;   // GBK: the document's title, "" when it has none
};

class GumboPool;  // html_page.cpp

// One element of an HtmlTree, valid as long as the tree.
class HtmlElement {
  public:
    // The tag name as a MarkupDocument holds it (lower case for HTML elements).
    std::string_view name() const;
    // The value of the first attribute with that name; nothing when it has none.
    std::optional<std::string_view> attribute(std::string_view name) const;

  private:
    friend class HtmlTree;
    HtmlElement(const class HtmlTree& tree, const void* node) : tree_(&tree), node_(node) {}
    const HtmlTree* tree_;
    const void* node_;  // the parser's node
};

// A page parsed by gumbo, read and rendered straight from the parser's tree: on a page of a hundred
// thousand offers that tree alone is about ten times the page, so no second tree is built beside it. The
// parser's memory comes from a pool of the tree's own that is released at once with it.
class HtmlTree {
  public:
    // Parses UTF-8 HTML the way a browser does (missing <html>, <head> and <body> are supplied, so there is
    // always a document element). The text is released once parsed.
    explicit HtmlTree(std::string html_utf8);
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    std::optional<MarkupDoctype> doctype() const;
    // render_markup's result for the same page, in the form the doctype selects.
    std::string render() const;
    // render()'s result, the tree's memory given back as it is written: the tree is gone afterwards (only
    // destroying it is allowed).
    std::string render_releasing();
    // document_title's result (UTF-8).
    std::string title() const;

    // The document element.
    HtmlElement root() const;
    // Calls `visit` for the element's child elements in order until it returns true; true if it did.
    bool visit_children(const HtmlElement& parent,
                        const std::function<bool(const HtmlElement&)>& visit) const;
    // Calls `visit` for every element in document order until it returns true; true if it did.
    bool visit_elements(const std::function<bool(const HtmlElement&)>& visit) const;

    struct Parsed;  // the parser's output (html_page.cpp)

  private:
    friend class HtmlElement;
    std::string render(GumboPool* release) const;
    friend MarkupDocument parse_html(std::string_view html_utf8);
    std::unique_ptr<Parsed> parsed_;
};

// Parses UTF-8 HTML into the engine-neutral document (for an engine that renders a page of its own).
MarkupDocument parse_html(std::string_view html_utf8);

// Parses and renders the page.
RenderedPage render_html(std::string_view html_utf8);

}  // namespace quorvane::markup
