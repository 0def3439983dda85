/*
 * Builds and reads MarkupDocument trees: factory functions make element, text and comment nodes,
 * document_mode sorts a doctype into quirks, limited-quirks or no-quirks by comparing its
 * identifiers case-insensitively against the tables below, and document_title finds the first
 * title element and collapses its text. The tables are read only through starts_with_any and
 * equals_any, so adding an identifier needs only a new entry in the right array.
 */
#include "markup/markup_document.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "common/gbk_text.h"

namespace quorvane::markup {
namespace {

// Public identifiers that put a document in quirks mode when they begin its public identifier
// (compared without regard to ASCII case).
constexpr std::string_view kQuirksPublicPrefixes[] = {
    "+//Silmaril//dtd html Pro v0r11 19970101//",
    "-//AS//DTD HTML 3.0 asWedit + extensions//",
    "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
    "-//IETF//DTD HTML 2.0 Level 1//",
    "-//IETF//DTD HTML 2.0 Level 2//",
    "-//IETF//DTD HTML 2.0 Strict Level 1//",
    "-//IETF//DTD HTML 2.0 Strict Level 2//",
    "-//IETF//DTD HTML 2.0 Strict//",
    "-//IETF//DTD HTML 2.0//",
    "-//IETF//DTD HTML 2.1E//",
    "-//IETF//DTD HTML 3.0//",
    "-//IETF//DTD HTML 3.2 Final//",
    "-//IETF//DTD HTML 3.2//",
    "-//IETF//DTD HTML 3//",
    "-//IETF//DTD HTML Level 0//",
    "-//IETF//DTD HTML Level 1//",
    "-//IETF//DTD HTML Level 2//",
    "-//IETF//DTD HTML Level 3//",
    "-//IETF//DTD HTML Strict Level 0//",
    "-//IETF//DTD HTML Strict Level 1//",
    "-//IETF//DTD HTML Strict Level 2//",
    "-//IETF//DTD HTML Strict Level 3//",
    "-//IETF//DTD HTML Strict//",
    "-//IETF//DTD HTML//",
    "-//Metrius//DTD Metrius Presentational//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
    "-//Netscape Comm. Corp.//DTD HTML//",
    "-//Netscape Comm. Corp.//DTD Strict HTML//",
    "-//O'Reilly and Associates//DTD HTML 2.0//",
    "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
    "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
    "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
    "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
    "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//",
    "-//Spyglass//DTD HTML 2.0 Extended//",
    "-//Sun Microsystems Corp.//DTD HotJava HTML//",
    "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
    "-//W3C//DTD HTML 3 1995-03-24//",
    "-//W3C//DTD HTML 3.2 Draft//",
    "-//W3C//DTD HTML 3.2 Final//",
    "-//W3C//DTD HTML 3.2//",
    "-//W3C//DTD HTML 3.2S Draft//",
    "-//W3C//DTD HTML 4.0 Frameset//",
    "-//W3C//DTD HTML 4.0 Transitional//",
    "-//W3C//DTD HTML Experimental 19960712//",
    "-//W3C//DTD HTML Experimental 970421//",
    "-//W3C//DTD W3 HTML//",
    "-//W3O//DTD W3 HTML 3.0//",
    "-//WebTechs//DTD Mozilla HTML 2.0//",
    "-//WebTechs//DTD Mozilla HTML//",
};

// Whole public identifiers that select quirks mode.
constexpr std::string_view kQuirksPublicIds[] = {
    "-//W3O//DTD W3 HTML Strict 3.0//EN//",
    "-/W3C/DTD HTML 4.0 Transitional/EN",
    "HTML",
};

// A system identifier that gives quirks mode whatever the public identifier says, compared whole
// and without regard to case.
constexpr std::string_view kQuirksSystemId = "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";

// HTML 4.01 transitional and frameset: quirks without a system identifier, limited quirks with one.
constexpr std::string_view kHtml401Prefixes[] = {
    "-//W3C//DTD HTML 4.01 Frameset//",
    "-//W3C//DTD HTML 4.01 Transitional//",
};

// Limited quirks whether or not a system identifier follows; tested only after every quirks rule
// has failed.
constexpr std::string_view kLimitedQuirksPublicPrefixes[] = {
    "-//W3C//DTD XHTML 1.0 Frameset//",
    "-//W3C//DTD XHTML 1.0 Transitional//",
};

// The size check comes first so that substr always yields exactly prefix.size() characters; a text
// shorter than the prefix never matches.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && common::equals_nocase(text.substr(0, prefix.size()), prefix);
}

template <std::size_t N>
bool starts_with_any(std::string_view text, const std::string_view (&prefixes)[N]) {
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [text](std::string_view prefix) { return starts_with_nocase(text, prefix); });
}

// Whole-value match: "html" matches the entry "HTML", but "HTML//EN" matches nothing here.
template <std::size_t N>
bool equals_any(std::string_view text, const std::string_view (&values)[N]) {
    return std::any_of(std::begin(values), std::end(values),
                       [text](std::string_view value) { return common::equals_nocase(text, value); });
}

// Depth first in document order (the node, then each child's subtree in turn), so the first title
// in source order wins even when a later one is shallower. The name comparison is exact and relies
// on the parser's lower-casing; the pointer refers into the document.
const MarkupNode* find_element(const MarkupNode& node, std::string_view name) {
    if (node.kind != MarkupKind::element) {
        return nullptr;
    }
    if (node.name == name) {
        return &node;
    }
    for (const MarkupNode& child : node.children) {
        if (const MarkupNode* found = find_element(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Only these five count; any other byte, including every byte of a multibyte UTF-8 character, is
// kept as it is.
bool is_ascii_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

// Only the fields of an element are filled; text stays empty, just as text_node and comment leave
// name, attributes and children empty.
MarkupNode MarkupNode::element(std::string name, std::vector<MarkupAttribute> attributes,
                               std::vector<MarkupNode> children) {
    MarkupNode node;
    node.kind = MarkupKind::element;
    node.name = std::move(name);
    node.attributes = std::move(attributes);
    node.children = std::move(children);
    return node;
}

MarkupNode MarkupNode::text_node(std::string text) {
    MarkupNode node;
    node.kind = MarkupKind::text;
    node.text = std::move(text);
    return node;
}

MarkupNode MarkupNode::comment(std::string text) {
    MarkupNode node;
    node.kind = MarkupKind::comment;
    node.text = std::move(text);
    return node;
}

// A missing doctype, the force-quirks flag or a name other than html (in any case) decides quirks
// before any identifier is looked at; after that every quirks rule is tried before the
// limited-quirks ones.
DocumentMode document_mode(const std::optional<MarkupDoctype>& doctype) {
    if (!doctype || doctype->force_quirks || !common::equals_nocase(doctype->name, "html")) {
        return DocumentMode::quirks;
    }
    // A missing public identifier reads as "", which no prefix in any table matches, so the
    // limited-quirks test below needs no presence check of its own.
    const std::string_view public_id = doctype->public_id ? std::string_view(*doctype->public_id) : "";
    const bool has_system_id = doctype->system_id.has_value();
    if (doctype->public_id) {
        if (equals_any(public_id, kQuirksPublicIds) || starts_with_any(public_id, kQuirksPublicPrefixes)) {
            return DocumentMode::quirks;
        }
        // Example: PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" with no system identifier stops
        // here as quirks.
        if (!has_system_id && starts_with_any(public_id, kHtml401Prefixes)) {
            return DocumentMode::quirks;
        }
    }
    if (has_system_id && common::equals_nocase(*doctype->system_id, kQuirksSystemId)) {
        return DocumentMode::quirks;
    }
    // The same 4.01 identifier with a system identifier gets here and gives limited quirks; the
    // XHTML 1.0 transitional and frameset ones do so with or without it.
    if (starts_with_any(public_id, kLimitedQuirksPublicPrefixes) ||
        (has_system_id && starts_with_any(public_id, kHtml401Prefixes))) {
        return DocumentMode::limited_quirks;
    }
    return DocumentMode::no_quirks;
}

// Only the direct text children of the first title are joined; text inside nested elements and
// comments is left out.
std::string document_title(const MarkupDocument& document) {
    const MarkupNode* title = find_element(document.root, "title");
    if (title == nullptr) {
        return {};
    }
    std::string text;
    for (const MarkupNode& child : title->children) {
        if (child.kind == MarkupKind::text) {
            text += child.text;
        }
    }
    return collapse_title_whitespace(text);
}

// pending_blank is set only once something has been written, which drops leading whitespace, and a
// blank is written only before the next other character, which drops trailing whitespace. Example:
// "  A   B " gives "A B".
std::string collapse_title_whitespace(std::string_view text) {
    std::string collapsed;
    bool pending_blank = false;
    for (char c : text) {
        if (is_ascii_whitespace(c)) {
            pending_blank = !collapsed.empty();
            continue;
        }
        if (pending_blank) {
            collapsed += ' ';
            pending_blank = false;
        }
        collapsed += c;
    }
    return collapsed;
}

}  // namespace quorvane::markup
