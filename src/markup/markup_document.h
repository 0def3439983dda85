// A small, engine-neutral view of a parsed HTML document: what the rendered markup is written from.
//
// Both browser engines build one of these (the headless engine from gumbo's tree, the desktop engine from
// the page it shows), so the rendering rules live in one place and know nothing of either engine. Texts
// here are UTF-8, exactly as the parser decoded them (character references already resolved).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::markup {

enum class MarkupKind { element, text, comment };

struct MarkupAttribute {
    std::string name;  // as parsed (HTML parsers lower-case it)
    std::string value;
};

struct MarkupNode {
    MarkupKind kind = MarkupKind::element;
    std::string name;                         // element: tag name as parsed (lower case for HTML elements)
    std::vector<MarkupAttribute> attributes;  // element: in document order
    std::string text;                         // text and comment nodes: their data
    std::vector<MarkupNode> children;         // element: child nodes in order

    static MarkupNode element(std::string name, std::vector<MarkupAttribute> attributes = {},
                              std::vector<MarkupNode> children = {});
    static MarkupNode text_node(std::string text);
    static MarkupNode comment(std::string text);
};

// The doctype token. A missing identifier is std::nullopt, which the quirks rules tell apart from "".
struct MarkupDoctype {
    std::string name;
    std::optional<std::string> public_id;
    std::optional<std::string> system_id;
    // The tokenizer's force-quirks flag: set for a malformed doctype such as `<!DOCTYPE html foo>`,
    // `<!DOCTYPE html PUBLIC>` or `<!DOCTYPE html SYSTEM>` (a keyword without its quoted identifier).
    bool force_quirks = false;
};

struct MarkupDocument {
    std::optional<MarkupDoctype> doctype;  // nullopt when the page has none
    MarkupNode root;                       // the document element (normally <html>)
    // Whether the parser ran with scripting on. Then a <noscript> element holds its content as one raw
    // text node, written back unescaped; with scripting off (the headless parser) its content is parsed
    // markup like any other element's and escaped as usual.
    bool scripting = false;
};

enum class DocumentMode { quirks, limited_quirks, no_quirks };

// The mode a browser puts a document in, decided from its doctype alone by the HTML standard's lists:
// no doctype, a doctype with the force-quirks flag, a name other than "html" and the known legacy public and
// system identifiers give quirks mode; the XHTML 1.0 transitional and frameset identifiers (and HTML 4.01's
// with a system identifier) give limited-quirks mode; everything else is no-quirks mode.
DocumentMode document_mode(const std::optional<MarkupDoctype>& doctype);

// The document's title as a browser reports it: the text of the first <title> element with leading and
// trailing ASCII whitespace removed and inner runs of it collapsed to one blank; "" without a title.
std::string document_title(const MarkupDocument& document);

// A title's text as document_title gives it: leading and trailing ASCII whitespace removed, inner runs of
// it collapsed to one blank.
std::string collapse_title_whitespace(std::string_view text);

}  // namespace quorvane::markup
