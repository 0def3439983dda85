#include "markup/render_markup.h"

#include <algorithm>
#include <string_view>

#include "common/gbk_text.h"
#include "markup/character_references.h"

namespace quorvane::markup {
namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";  // U+00A0 in UTF-8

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

template <std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool is_simple_value(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

// Appends `text` with "&", the no-break space and, as asked, the double quote or the angle brackets
// written as references.
void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (text.compare(i, kNoBreakSpace.size(), kNoBreakSpace) == 0) {
            out += "&nbsp;";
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

// Writes the UTF-8 serialisation of one node and its descendants.
class Serializer {
  public:
    Serializer(MarkupForm form, bool scripting)
        : legacy_(form == MarkupForm::legacy), scripting_(scripting) {}

    void write(const MarkupNode& node, bool raw_text_parent) {
        switch (node.kind) {
            case MarkupKind::text:
                if (raw_text_parent) {
                    out_ += node.text;
                } else {
                    append_escaped(out_, node.text, false);
                }
                return;
            case MarkupKind::comment:
                out_ += "<!--";
                out_ += node.text;
                out_ += "-->";
                return;
            case MarkupKind::element:
                write_element(node);
                return;
        }
    }

    std::string take() { return std::move(out_); }

  private:
    void write_element(const MarkupNode& node) {
        const std::string name = legacy_ ? common::ascii_upper(node.name) : node.name;
        if (legacy_ && !out_.empty() && is_one_of(node.name, kBlockElements)) {
            out_ += "\r\n";
        }
        out_ += '<';
        out_ += name;
        for (const MarkupAttribute& attribute : node.attributes) {
            write_attribute(attribute);
        }
        out_ += '>';
        if (is_one_of(node.name, kVoidElements)) {
            return;
        }
        const bool raw_text =
            is_one_of(node.name, kRawTextElements) || (scripting_ && node.name == "noscript");
        for (const MarkupNode& child : node.children) {
            write(child, raw_text);
        }
        out_ += "</";
        out_ += name;
        out_ += '>';
    }

    void write_attribute(const MarkupAttribute& attribute) {
        out_ += ' ';
        out_ += attribute.name;
        out_ += '=';
        if (legacy_ && is_simple_value(attribute.value)) {
            out_ += attribute.value;
            return;
        }
        out_ += '"';
        if (legacy_) {
            // The old engine escaped only what would end or confuse the quoted value.
            for (char c : attribute.value) {
                if (c == '&') {
                    out_ += "&amp;";
                } else if (c == '"') {
                    out_ += "&quot;";
                } else {
                    out_ += c;
                }
            }
        } else {
            append_escaped(out_, attribute.value, true);
        }
        out_ += '"';
    }

    bool legacy_;
    bool scripting_;
    std::string out_;
};

}  // namespace

MarkupForm markup_form_for(DocumentMode mode) {
    return mode == DocumentMode::quirks ? MarkupForm::legacy : MarkupForm::standards;
}

std::string render_markup(const MarkupDocument& document, MarkupForm form) {
    Serializer serializer(form, document.scripting);
    serializer.write(document.root, false);
    return utf8_to_gbk_with_references(serializer.take());
}

std::string render_markup(const MarkupDocument& document) {
    return render_markup(document, markup_form_for(document_mode(document.doctype)));
}

}  // namespace quorvane::markup
