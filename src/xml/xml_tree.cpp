#include "xml/xml_tree.h"

#include <cstring>
#include <limits>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "xml/xml_load_steps.h"

namespace quorvane::xml {
namespace {

using common::is_blank;
using common::is_whitespace;

// Removes whitespace around "=" the way repeated replacement of the patterns " =", tab "=", CR "=",
// LF "=", "= ", "=" tab, "=" CR, "=" LF (each until it no longer occurs, in this order) would: each pass
// drops every run of its whitespace byte that touches an "=" on the pattern's side. Quoted values are
// not spared.
void remove_space_around_equals(std::string_view tag, std::string& out, std::string& scratch) {
    static constexpr char kBlanks[] = {' ', '\t', '\r', '\n'};
    out.assign(tag);
    for (char blank : kBlanks) {  // runs before "="
        scratch.clear();
        for (std::size_t pos = 0; pos < out.size();) {
            if (out[pos] != blank) {
                scratch.push_back(out[pos++]);
                continue;
            }
            std::size_t run_end = pos;
            while (run_end < out.size() && out[run_end] == blank) {
                ++run_end;
            }
            if (run_end >= out.size() || out[run_end] != '=') {
                scratch.append(out, pos, run_end - pos);
            }
            pos = run_end;
        }
        out.swap(scratch);
    }
    for (char blank : kBlanks) {  // runs after "="
        scratch.clear();
        for (std::size_t pos = 0; pos < out.size();) {
            const char byte = out[pos++];
            scratch.push_back(byte);
            if (byte == '=') {
                while (pos < out.size() && out[pos] == blank) {
                    ++pos;
                }
            }
        }
        out.swap(scratch);
    }
}

bool has_space_around_equals(std::string_view tag) {
    for (std::size_t pos = tag.find('='); pos != std::string_view::npos; pos = tag.find('=', pos + 1)) {
        if ((pos > 0 && is_whitespace(tag[pos - 1])) ||
            (pos + 1 < tag.size() && is_whitespace(tag[pos + 1]))) {
            return true;
        }
    }
    return false;
}

// Cuts tag bytes into tokens at spaces outside double quotes. A final "/" becomes a token of its own.
void cut_tokens(std::string_view tag, std::vector<std::string_view>& tokens) {
    tokens.clear();
    const bool closes_itself = !tag.empty() && tag.back() == '/';
    if (closes_itself) {
        tag.remove_suffix(1);
    }
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < tag.size(); ++pos) {
        if (tag[pos] == '"') {
            quoted = !quoted;
        } else if (tag[pos] == ' ' && !quoted) {
            tokens.push_back(tag.substr(start, pos - start));
            start = pos + 1;
        }
    }
    tokens.push_back(tag.substr(start));
    if (closes_itself) {
        tokens.push_back("/");
    }
}

// Empties a buffer. Its memory stays for the next document unless it is far more than a document of
// `document_bytes` needs.
template <typename Buffer>
void empty_for(Buffer& buffer, std::size_t document_bytes) {
    const bool oversized =
        buffer.capacity() * sizeof(buffer[0]) > 4 * document_bytes + (std::size_t{1} << 16);
    buffer.clear();
    if (oversized) {
        buffer.shrink_to_fit();
    }
}

}  // namespace

// Builds a tree from a protected document: one pass over its segments with a stack of open elements.
class TreeBuilder {
  public:
    TreeBuilder(XmlTree& tree, std::string_view marker, const ProtectedDocument& cdata)
        : tree_(tree), marker_(marker), cdata_(cdata) {}

    bool parse(std::string_view document, bool quote_aware) {
        document_ = document.data();
        return split_segments(document, quote_aware,
                              [this](std::string_view segment) { return take(segment); });
    }

    // The root becomes the last element completed; elements still open are dropped.
    std::int32_t finish() const { return completed_; }

  private:
    // An element whose end tag has not come yet keeps its future record on the stack; its stored
    // children are already chained to it.
    using OpenElement = XmlTree::StoredNode;

    bool take(std::string_view segment) {
        if (segment.empty() || segment.front() == '?' || segment.front() == '!' || is_blank(segment)) {
            return true;
        }
        const void* last_gt = memrchr(segment.data(), '>', segment.size());
        if (last_gt == nullptr) {
            return false;
        }
        const std::size_t tag_end =
            static_cast<std::size_t>(static_cast<const char*>(last_gt) - segment.data());
        const bool slash_before_end = tag_end > 0 && segment[tag_end - 1] == '/';
        if (segment.front() == '/') {
            return !slash_before_end && close(segment);
        }
        if (slash_before_end) {
            // An empty-element tag completes at once; text after it is dropped.
            if (!parse_start_tag(segment.substr(0, tag_end), tree_.nodes_.emplace_back())) {
                return false;
            }
            link_to_innermost(++completed_);
            return true;
        }
        OpenElement& element = open_.emplace_back();
        if (!parse_start_tag(segment.substr(0, tag_end), element)) {
            return false;
        }
        const std::string_view text = restore(segment.substr(tag_end + 1));
        if (!is_blank(text)) {  // a blank text is stored empty
            element.text = append(text);
        }
        return true;
    }

    // An end tag's name is the segment without any space, tab, CR, LF, "/" or ">" byte, so text after
    // the end tag joins the name and no longer matches.
    bool close(std::string_view segment) {
        if (open_.empty()) {
            return false;
        }
        const std::string_view expected = tree_.view(open_.back().name);
        std::size_t matched = 0;
        for (char byte : segment) {
            if (is_whitespace(byte) || byte == '/' || byte == '>') {
                continue;
            }
            if (matched == expected.size() || expected[matched] != byte) {
                return false;
            }
            ++matched;
        }
        if (matched != expected.size()) {
            return false;
        }
        store_innermost();
        return true;
    }

    // Completion appends an element to the node table as number N, gives its children their parent, and
    // chains it to the innermost element still open (children of the document container go nowhere).
    void store_innermost() {
        const std::int32_t number = store(open_.back());
        open_.pop_back();
        link_to_innermost(number);
    }

    std::int32_t store(const XmlTree::StoredNode& element) {
        const std::int32_t number = ++completed_;
        for (std::int32_t child = element.first_child; child != 0; child = tree_.node(child).next_sibling) {
            tree_.node(child).parent = number;
        }
        tree_.nodes_.push_back(element);
        return number;
    }

    void link_to_innermost(std::int32_t number) {
        if (open_.empty()) {
            return;
        }
        OpenElement& parent = open_.back();
        tree_.node(number).previous_sibling = parent.last_child;
        if (parent.last_child != 0) {
            tree_.node(parent.last_child).next_sibling = number;
        } else {
            parent.first_child = number;
        }
        parent.last_child = number;
        ++parent.child_count;
    }

    // restore_cdata for a text in which a placeholder starts; other texts (the placeholders' positions
    // are known, and the marker occurs nowhere else) are left alone without a search.
    std::string_view restore(std::string_view text) {
        const std::size_t begin = static_cast<std::size_t>(text.data() - document_);
        const std::vector<std::size_t>& placeholders = cdata_.placeholders;
        while (next_placeholder_ < placeholders.size() && placeholders[next_placeholder_] < begin) {
            ++next_placeholder_;
        }
        if (next_placeholder_ == placeholders.size() ||
            placeholders[next_placeholder_] >= begin + text.size()) {
            return text;
        }
        return restore_cdata(text, marker_, cdata_.sections);
    }

    // Reads the name and attributes of a start or empty-element tag (the bytes before its last ">").
    bool parse_start_tag(std::string_view tag, OpenElement& element) {
        if (has_space_around_equals(tag)) {
            remove_space_around_equals(tag, tag_buffer_, scratch_);
            tag = tag_buffer_;
        }
        cut_tokens(tag, tokens_);
        element.name = append(tokens_.front());
        element.first_attribute = static_cast<std::uint32_t>(tree_.attributes_.size());
        bool name_token_seen = false;
        for (std::string_view token : tokens_) {
            if (token == "/" || is_blank(token)) {
                continue;
            }
            if (!name_token_seen) {
                name_token_seen = true;
                continue;
            }
            const std::size_t equals = token.find('=');
            if (equals == std::string_view::npos) {
                return false;
            }
            XmlTree::AttributeSlot attribute;
            attribute.name = append(token.substr(0, equals));
            attribute.value = append_without_quotes(token.substr(equals + 1));
            tree_.attributes_.push_back(attribute);
            ++element.attribute_count;
        }
        return true;
    }

    XmlTree::Span append(std::string_view bytes) {
        XmlTree::Span span{static_cast<std::uint32_t>(tree_.arena_.size()),
                           static_cast<std::uint32_t>(bytes.size())};
        tree_.arena_.append(bytes);
        return span;
    }

    XmlTree::Span append_without_quotes(std::string_view bytes) {
        const std::size_t start = tree_.arena_.size();
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t quote = bytes.find('"', pos);
            const std::size_t end = quote == std::string_view::npos ? bytes.size() : quote;
            tree_.arena_.append(bytes.substr(pos, end - pos));
            pos = end + 1;
        }
        return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(tree_.arena_.size() - start)};
    }

    XmlTree& tree_;
    std::string_view marker_;
    const ProtectedDocument& cdata_;
    const char* document_ = nullptr;
    std::size_t next_placeholder_ = 0;
    std::vector<OpenElement> open_;  // above the document container, which is never stored
    std::int32_t completed_ = 0;
    std::vector<std::string_view> tokens_;
    std::string tag_buffer_;
    std::string scratch_;
};

bool XmlTree::load(std::string_view document, bool force_utf8, bool quote_aware) {
    document = document.substr(0, document.find('\0'));
    // Loading document after document (a generation worker does), the buffers of the last one are used
    // again, so a load does not start by asking for fresh memory (and faulting in every page of it); a
    // much smaller document does not keep a large one's.
    empty_for(nodes_, document.size());
    empty_for(attributes_, document.size());
    empty_for(arena_, document.size());
    marker_.clear();
    root_ = 0;
    // Spans and node numbers are 32-bit; a document that could overflow them is refused. (Conversion
    // never makes a document longer.)
    if (document.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2) {
        return false;
    }
    // The converted and the protected text live only during the load; each thread keeps their memory.
    thread_local std::string converted;
    thread_local ProtectedDocument cdata;
    empty_for(converted, document.size());
    empty_for(cdata.text, document.size());
    if (converts_from_utf8(document, force_utf8)) {
        common::utf8_to_gbk(document, converted);
        document = converted;
    }
    std::string marker = draw_marker(document, letters_);
    if (marker.empty()) {
        return false;
    }
    if (!protect_cdata(document, marker, cdata)) {
        return false;
    }
    const std::string_view parsed = cdata.sections.empty() ? document : std::string_view(cdata.text);
    // The stored bytes never exceed the parsed text plus the sections' contents (each used at most once).
    std::size_t stored_bound = parsed.size();
    for (std::string_view section : cdata.sections) {
        stored_bound += section.size();
    }
    arena_.reserve(stored_bound);

    TreeBuilder builder(*this, marker, cdata);
    if (!builder.parse(parsed, quote_aware)) {
        clear();
        return false;
    }
    root_ = builder.finish();
    marker_ = std::move(marker);
    return true;
}

void XmlTree::clear() {
    nodes_.clear();
    attributes_.clear();
    arena_.clear();
    // A large document's buffers are not kept for the next, smaller one.
    nodes_.shrink_to_fit();
    attributes_.shrink_to_fit();
    arena_.shrink_to_fit();
    marker_.clear();
    root_ = 0;
}

std::int32_t XmlTree::check_node(std::int32_t number) const {
    if (number <= 0 || number > node_count() || node(number).released) {
        return -1;
    }
    return number == root_ ? 0 : 1;
}

bool XmlTree::get_node(std::int32_t number, XmlNode& out) const {
    out.attributes.clear();
    out.children.clear();
    if (number == 0) {
        number = root_;
    }
    if (!live(number)) {
        return false;
    }
    const StoredNode& stored = node(number);
    out.name = view(stored.name);
    out.text = view(stored.text);
    out.attributes.reserve(stored.attribute_count);
    for (std::uint32_t i = 0; i < stored.attribute_count; ++i) {
        const AttributeSlot& attribute = attributes_[stored.first_attribute + i];
        out.attributes.push_back({std::string(view(attribute.name)), std::string(view(attribute.value))});
    }
    out.children = children_of(number);
    out.parent = stored.parent;
    out.number = number;
    return true;
}

std::int32_t XmlTree::remove_node(std::int32_t number) {
    const std::int32_t status = check_node(number);
    if (status < 1) {
        return status;
    }
    StoredNode& removed = node(number);
    // Only a stored parent lists the node; the parent of a top-level element, or of an element below an
    // unclosed one, is 0.
    if (removed.parent > 0) {
        StoredNode& parent = node(removed.parent);
        if (removed.previous_sibling != 0) {
            node(removed.previous_sibling).next_sibling = removed.next_sibling;
        } else {
            parent.first_child = removed.next_sibling;
        }
        if (removed.next_sibling != 0) {
            node(removed.next_sibling).previous_sibling = removed.previous_sibling;
        } else {
            parent.last_child = removed.previous_sibling;
        }
        removed.previous_sibling = 0;
        removed.next_sibling = 0;
        --parent.child_count;
    }
    return release_subtree(number);
}

std::int32_t XmlTree::release_subtree(std::int32_t number) {
    if (number <= 0 || number > node_count()) {
        return 0;
    }
    node(number).released = true;
    // Depth first without a stack: down to the first child, else on to the next sibling, else back up.
    std::int32_t current = node(number).first_child;
    while (current != 0) {
        node(current).released = true;
        if (node(current).first_child != 0) {
            current = node(current).first_child;
            continue;
        }
        while (current != number && current != 0 && node(current).next_sibling == 0) {
            current = node(current).parent;
        }
        current = (current == number || current == 0) ? 0 : node(current).next_sibling;
    }
    return node(number).child_count;
}

std::string XmlTree::name_of(std::int32_t number) const {
    if (root_ == 0) {
        return {};
    }
    if (number == 0) {
        number = root_;
    }
    return live(number) ? std::string(view(node(number).name)) : std::string();
}

std::string_view XmlTree::text_view(std::int32_t number) const {
    return live(number) ? view(node(number).text) : std::string_view();
}

std::int32_t XmlTree::child_count_of(std::int32_t number) const {
    return live(number) ? node(number).child_count : 0;
}

std::vector<std::int32_t> XmlTree::children_of(std::int32_t number) const {
    std::vector<std::int32_t> children;
    if (!live(number)) {
        return children;
    }
    children.reserve(static_cast<std::size_t>(node(number).child_count));
    for (std::int32_t child = node(number).first_child; child != 0; child = node(child).next_sibling) {
        children.push_back(child);
    }
    return children;
}

bool XmlTree::first_attribute(std::int32_t number, std::string_view name, std::string& value) const {
    if (!live(number)) {
        return false;
    }
    const StoredNode& stored = node(number);
    for (std::uint32_t i = 0; i < stored.attribute_count; ++i) {
        const AttributeSlot& attribute = attributes_[stored.first_attribute + i];
        if (view(attribute.name) == name) {
            value = view(attribute.value);
            return true;
        }
    }
    return false;
}

}  // namespace quorvane::xml
