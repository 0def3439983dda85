/*
 * Serialises a MarkupDocument into GBK text, in either the legacy or the standards form.
 * write_node walks the tree depth first and drives MarkupWriter for each element: begin_element,
 * then attribute once per attribute, then end_start_tag, the children, and end_element. The writer
 * collects UTF-8 in utf8_ and, once that buffer passes kConversionStep, converts it into GBK in
 * out_, so the UTF-8 copy stays bounded. finish converts whatever remains and hands out_ over. The
 * legacy form differs in element-name case, attribute quoting and line breaks; the standards form
 * escapes through append_escaped.
 */
#include "markup/render_markup.h"

#include <algorithm>
#include <string_view>

#include "markup/character_references.h"
#include "markup/markup_writer.h"

namespace quorvane::markup {
namespace {

// append_escaped matches these two bytes and writes them as "&nbsp;".
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";  // U+00A0 in UTF-8

// For these elements only the start tag is written: no children and no end tag.
constexpr std::string_view kVoidElements[] = {
    "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
    "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr",
};

// Elements whose text children are written as they are, without escaping (noscript too, but only when
// the document was parsed with scripting on).
constexpr std::string_view kRawTextElements[] = {
    "style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext",
};

// Block-level elements: the legacy form puts a line break before each of their start tags.
constexpr std::string_view kBlockElements[] = {
    "div",   "p",     "ul",    "ol", "li", "dl", "dt",     "dd",  "table",
    "thead", "tbody", "tfoot", "tr", "td", "th", "form",   "h1",  "h2",
    "h3",    "h4",    "h5",    "h6", "hr", "br", "center", "pre", "blockquote",
};

// A linear search that is case-sensitive, so a name matches only in lower case, as the tables
// spell it.
template <std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// True for a non-empty value made only of ASCII letters, digits, '_' and '-'. The legacy form
// writes such values without quotes, so "main-1" gives id=main-1 while "a b" gives id="a b". An
// empty value is never simple, so it is written as "".
bool is_simple_value(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

// Appends `text` with "&", the no-break space and, as asked, the double quote or the angle brackets
// written as references.
void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
    // Attribute mode escapes '"' but leaves '<' and '>'; text mode does the opposite. '&' and the
    // no-break space are escaped in both modes.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (text.compare(i, kNoBreakSpace.size(), kNoBreakSpace) == 0) {
            out += "&nbsp;";
            // Skips the no-break space's second byte, so "a\xC2\xA0b" becomes "a&nbsp;b".
            ++i;
        } else if (in_attribute && c == '"') {
            out += "&quot;";
        } else if (!in_attribute && c == '<') {
            out += "&lt;";
        } else if (!in_attribute && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

// Converted to GBK whenever this much UTF-8 has been written.
constexpr std::size_t kConversionStep = 1 << 20;

// Writes a MarkupDocument's nodes. Its depth is bounded (the parser caps it), so recursion is safe.
void write_node(MarkupWriter& writer, const MarkupNode& node, bool raw_text_parent) {
    // The raw_text flag reaches only the direct text children of a raw-text element; their text is
    // appended without escaping.
    switch (node.kind) {
        case MarkupKind::text:
            writer.text(node.text, raw_text_parent);
            return;
        case MarkupKind::comment:
            writer.comment(node.text);
            return;
        case MarkupKind::element:
            writer.begin_element(node.name);
            for (const MarkupAttribute& attribute : node.attributes) {
                writer.attribute(attribute.name, attribute.value);
            }
            // A void element stops here: its children are never visited and it gets no end tag.
            if (!writer.end_start_tag(node.name)) {
                return;
            }
            const bool raw_text = writer.raw_text_content(node.name);
            for (const MarkupNode& child : node.children) {
                write_node(writer, child, raw_text);
            }
            writer.end_element(node.name);
            return;
    }
}

}  // namespace

MarkupForm markup_form_for(DocumentMode mode) {
    // Both limited-quirks and no-quirks mode map to the standards form.
    return mode == DocumentMode::quirks ? MarkupForm::legacy : MarkupForm::standards;
}

// The reserve is a quarter above the expected size, so 1,000,000 expected bytes reserve 1,250,000.
MarkupWriter::MarkupWriter(MarkupForm form, bool scripting, std::size_t expected_bytes)
    : legacy_(form == MarkupForm::legacy), scripting_(scripting) {
    // Reserved room that is never written costs address space only.
    out_.reserve(expected_bytes + expected_bytes / 4);
}

void MarkupWriter::append_name(std::string_view name) {
    // Only ASCII a–z is upper-cased in the legacy form ("div" becomes "DIV"); other bytes pass
    // through unchanged. Attribute names never come through here.
    if (!legacy_) {
        utf8_ += name;
        return;
    }
    for (char c : name) {
        utf8_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

void MarkupWriter::begin_element(std::string_view name) {
    // The line break is added only after something has been written, so the output never starts
    // with CR LF. A later <p> is written as "\r\n<P".
    if (legacy_ && written_ && is_one_of(name, kBlockElements)) {
        utf8_ += "\r\n";
    }
    written_ = true;
    utf8_ += '<';
    append_name(name);
}

void MarkupWriter::attribute(std::string_view name, std::string_view value) {
    // Attribute names are written exactly as given, in both forms.
    utf8_ += ' ';
    utf8_ += name;
    utf8_ += '=';
    if (legacy_ && is_simple_value(value)) {
        utf8_ += value;
        return;
    }
    utf8_ += '"';
    if (legacy_) {
        // The old engine escaped only what would end or confuse the quoted value.
        for (char c : value) {
            if (c == '&') {
                utf8_ += "&amp;";
            } else if (c == '"') {
                utf8_ += "&quot;";
            } else {
                utf8_ += c;
            }
        }
    } else {
        append_escaped(utf8_, value, true);
    }
    utf8_ += '"';
}

// Returns false for a void element, and write_node then writes nothing more for it.
bool MarkupWriter::end_start_tag(std::string_view name) {
    utf8_ += '>';
    // Conversion happens only after a whole tag, text node or comment. A single large text node
    // can therefore push utf8_ well past the step before it is converted.
    flush_when_full();
    return !is_one_of(name, kVoidElements);
}

void MarkupWriter::end_element(std::string_view name) {
    utf8_ += "</";
    append_name(name);
    utf8_ += '>';
    flush_when_full();
}

bool MarkupWriter::raw_text_content(std::string_view name) const {
    return is_one_of(name, kRawTextElements) || (scripting_ && name == "noscript");
}

void MarkupWriter::text(std::string_view text, bool raw) {
    // Marks output as started, which lets a later block element get its CR LF.
    written_ = true;
    if (raw) {
        utf8_ += text;
    } else {
        append_escaped(utf8_, text, false);
    }
    flush_when_full();
}

void MarkupWriter::comment(std::string_view text) {
    written_ = true;
    utf8_ += "<!--";
    utf8_ += text;
    utf8_ += "-->";
    flush_when_full();
}

void MarkupWriter::flush_when_full() {
    // The step is 1 << 20, which is 1,048,576 bytes of UTF-8.
    if (utf8_.size() >= kConversionStep) {
        append_gbk_with_references(out_, utf8_);
        utf8_.clear();
    }
}

std::string MarkupWriter::finish() {
    append_gbk_with_references(out_, utf8_);
    // Swapping with an empty string releases the buffer's memory, where clear would keep its
    // capacity. After this call out_ has been moved from.
    std::string().swap(utf8_);
    return std::move(out_);
}

std::string render_markup(const MarkupDocument& document, MarkupForm form) {
    MarkupWriter writer(form, document.scripting);
    write_node(writer, document.root, false);
    return writer.finish();
}

std::string render_markup(const MarkupDocument& document) {
    // Doctype leads to document mode, and mode leads to form: a quirks doctype gives the legacy
    // form.
    return render_markup(document, markup_form_for(document_mode(document.doctype)));
}

}  // namespace quorvane::markup
