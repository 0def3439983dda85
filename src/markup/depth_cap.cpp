#include "markup/depth_cap.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvane::markup {
namespace {

using Names = std::span<const std::string_view>;

constexpr std::string_view kVoid[] = {"area",  "base",  "basefont", "bgsound", "br",    "col",    "embed",
                                      "frame", "hr",    "image",    "img",     "input", "keygen", "link",
                                      "meta",  "param", "source",   "track",   "wbr"};
// Elements whose content is text up to their own end tag.
constexpr std::string_view kRawText[] = {"script",   "style",    "xmp",   "iframe",   "noembed",
                                         "noframes", "textarea", "title", "plaintext"};
// Start tags that close an open <p> first.
constexpr std::string_view kClosesParagraph[] = {
    "address",  "article",    "aside",   "blockquote", "center", "details", "dialog", "dir",   "div", "dl",
    "fieldset", "figcaption", "figure",  "footer",     "header", "hgroup",  "main",   "menu",  "nav", "ol",
    "p",        "search",     "section", "summary",    "ul",     "h1",      "h2",     "h3",    "h4",  "h5",
    "h6",       "pre",        "listing", "form",       "li",     "dd",      "dt",     "table", "hr",  "xmp"};
constexpr std::string_view kHeadings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
constexpr std::string_view kTableParts[] = {"caption", "col", "colgroup", "tbody", "td",
                                            "tfoot",   "th",  "thead",    "tr"};
// The tree builder's scope boundaries (HTML elements only).
constexpr std::string_view kScopeBoundaries[] = {"applet", "caption", "html",   "table",   "td",
                                                 "th",     "marquee", "object", "template"};
// The "special" elements other than address, div and p: they stop the search for an open <li>, <dd> or
// <dt>, and (with those three) the search for the element an unknown end tag closes.
constexpr std::string_view kSpecial[] = {
    "applet",  "area",      "article", "aside",    "base",     "basefont", "bgsound",    "blockquote",
    "body",    "br",        "button",  "caption",  "center",   "col",      "colgroup",   "dd",
    "details", "dir",       "dl",      "dt",       "embed",    "fieldset", "figcaption", "figure",
    "footer",  "form",      "frame",   "frameset", "h1",       "h2",       "h3",         "h4",
    "h5",      "h6",        "head",    "header",   "hgroup",   "hr",       "html",       "iframe",
    "img",     "input",     "keygen",  "li",       "link",     "listing",  "main",       "marquee",
    "menu",    "meta",      "nav",     "noembed",  "noframes", "noscript", "object",     "ol",
    "param",   "plaintext", "pre",     "script",   "search",   "section",  "select",     "source",
    "style",   "summary",   "table",   "tbody",    "td",       "template", "textarea",   "tfoot",
    "th",      "thead",     "title",   "tr",       "track",    "ul",       "wbr",        "xmp"};

enum Category : unsigned {
    kIsVoid = 1u << 0,
    kIsRawText = 1u << 1,
    kIsParagraphCloser = 1u << 2,
    kIsHeading = 1u << 3,
    kIsTablePart = 1u << 4,
    kIsScopeBoundary = 1u << 5,
    kIsSpecial = 1u << 6,
};

// The categories of an element name, looked up once per tag.
unsigned categories(std::string_view name) {
    static const std::unordered_map<std::string_view, unsigned> table = [] {
        std::unordered_map<std::string_view, unsigned> t;
        const std::pair<Names, Category> lists[] = {
            {kVoid, kIsVoid},        {kRawText, kIsRawText},      {kClosesParagraph, kIsParagraphCloser},
            {kHeadings, kIsHeading}, {kTableParts, kIsTablePart}, {kScopeBoundaries, kIsScopeBoundary},
            {kSpecial, kIsSpecial},
        };
        for (const auto& [names, category] : lists) {
            for (std::string_view name : names) {
                t[name] |= category;
            }
        }
        return t;
    }();
    const auto found = table.find(name);
    return found == table.end() ? 0u : found->second;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct Tag {
    std::string name;                          // lower case
    std::size_t end = std::string_view::npos;  // just after its ">"; npos: the page ends inside the tag
    bool self_closing = false;
};

// Reads the tag whose name starts at `at` the way the tokenizer does (quoted attribute values may hold ">").
Tag read_tag(std::string_view html, std::size_t at) {
    Tag tag;
    std::size_t i = at;
    while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>') {
        tag.name += lower(html[i++]);
    }
    while (i < html.size()) {
        const char c = html[i];
        if (is_space(c)) {
            ++i;
        } else if (c == '/') {
            if (i + 1 < html.size() && html[i + 1] == '>') {
                tag.self_closing = true;
                tag.end = i + 2;
                return tag;
            }
            ++i;
        } else if (c == '>') {
            tag.end = i + 1;
            return tag;
        } else {
            // An attribute: its name (which may start with "="), then an optional value.
            ++i;
            while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>' &&
                   html[i] != '=') {
                ++i;
            }
            while (i < html.size() && is_space(html[i])) {
                ++i;
            }
            if (i < html.size() && html[i] == '=') {
                ++i;
                while (i < html.size() && is_space(html[i])) {
                    ++i;
                }
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    const std::size_t close = html.find(html[i], i + 1);
                    if (close == std::string_view::npos) {
                        return tag;
                    }
                    i = close + 1;
                } else {
                    while (i < html.size() && !is_space(html[i]) && html[i] != '>') {
                        ++i;
                    }
                }
            }
        }
    }
    return tag;
}

// Where the raw text of a `name` element ends: the "<" of its end tag, or the end of the page.
std::size_t raw_text_end(std::string_view html, std::size_t from, std::string_view name) {
    if (name == "plaintext") {
        return html.size();
    }
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        const std::size_t after = at + 2 + name.size();
        if (after > html.size()) {
            break;
        }
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            same = lower(html[at + 2 + k]) == name[k];
        }
        if (same &&
            (after == html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>')) {
            return at;
        }
    }
    return html.size();
}

// Where the comment or declaration starting at `at` ("<!" or "<?") ends.
std::size_t markup_declaration_end(std::string_view html, std::size_t at) {
    if (html.compare(at, 4, "<!--") == 0) {
        std::size_t i = at + 4;
        if (html.compare(i, 1, ">") == 0) {
            return i + 1;
        }
        if (html.compare(i, 2, "->") == 0) {
            return i + 2;
        }
        for (; i < html.size(); ++i) {
            if (html.compare(i, 3, "-->") == 0) {
                return i + 3;
            }
            if (html.compare(i, 4, "--!>") == 0) {
                return i + 4;
            }
        }
        return html.size();
    }
    const std::size_t close = html.find('>', at);
    return close == std::string_view::npos ? html.size() : close + 1;
}

// The tree builder's stack of open elements as far as it matters for the depth: each entry's name, and the
// positions of the entries that bound the searches of the implied closes, so that every search is a look
// at the top of a list instead of a walk down the stack.
class OpenElements {
  public:
    OpenElements() {
        push("html");
        push("body");
    }

    std::size_t size() const { return entries_.size(); }

    // The position of the nearest open element named `name`, or npos.
    std::size_t nearest(std::string_view name) const {
        const auto found = positions_.find(name);
        return found == positions_.end() || found->second.empty() ? npos : found->second.back();
    }

    // Whether an element named `name` is open above the nearest boundary of the scope; its position then.
    std::size_t in_scope(std::string_view name, bool button, bool list_item) const {
        const std::size_t at = nearest(name);
        if (at == npos) {
            return npos;
        }
        std::size_t boundary = top_of(scope_);
        if (button) {
            boundary = max_of(boundary, nearest("button"));
        }
        if (list_item) {
            boundary = max_of(boundary, max_of(nearest("ol"), nearest("ul")));
        }
        // The element itself may be a boundary (a table, a cell): it is found before it stops the search.
        return boundary == npos || at >= boundary ? at : npos;
    }

    std::size_t in_table_scope(std::string_view name) const {
        const std::size_t at = nearest(name);
        const std::size_t boundary = max_of(nearest("table"), max_of(nearest("template"), 0));
        return at != npos && at >= boundary ? at : npos;
    }

    // The nearest special element (address, div and p excepted unless `all`).
    std::size_t nearest_special(bool all) const {
        const std::size_t special = top_of(special_);
        return all ? max_of(special, max_of(nearest("address"), max_of(nearest("div"), nearest("p"))))
                   : special;
    }

    const std::string& name_at(std::size_t at) const { return entries_[at].name; }
    bool flattened_at(std::size_t at) const { return entries_[at].flattened; }
    const std::string& top_name() const { return entries_.back().name; }

    void push(std::string_view name, bool flattened = false) {
        const std::size_t at = entries_.size();
        auto found = positions_.find(name);
        if (found == positions_.end()) {
            found = positions_.emplace(std::string(name), std::vector<std::size_t>{}).first;
        }
        std::vector<std::size_t>& own = found->second;
        own.push_back(at);
        entries_.push_back({std::string(name), &own, flattened});
        if ((categories(name) & kIsScopeBoundary)) {
            scope_.push_back(at);
        }
        if (categories(name) & kIsSpecial) {
            special_.push_back(at);
        }
    }

    // Pops the entries from `at` up (html and body stay).
    void pop_to(std::size_t at) {
        at = std::max<std::size_t>(at, 2);
        while (entries_.size() > at) {
            const std::size_t top = entries_.size() - 1;
            entries_.back().positions->pop_back();
            if (!scope_.empty() && scope_.back() == top) {
                scope_.pop_back();
            }
            if (!special_.empty() && special_.back() == top) {
                special_.pop_back();
            }
            entries_.pop_back();
        }
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  private:
    struct Entry {
        std::string name;
        std::vector<std::size_t>* positions;  // this name's list in positions_ (its nodes never move)
        bool flattened;
    };

    static std::size_t top_of(const std::vector<std::size_t>& list) {
        return list.empty() ? npos : list.back();
    }
    static std::size_t max_of(std::size_t a, std::size_t b) {
        if (a == npos) {
            return b;
        }
        return b == npos ? a : std::max(a, b);
    }

    std::vector<Entry> entries_;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>> positions_;
    std::vector<std::size_t> scope_;
    std::vector<std::size_t> special_;
};

constexpr std::size_t npos = OpenElements::npos;

// Builds the rewritten page lazily: nothing is copied until the first change.
class Rewriter {
  public:
    explicit Rewriter(std::string_view html) : html_(html) {}

    void insert(std::size_t at, std::string_view text) {
        copy_to(at);
        out_ += text;
    }
    void drop(std::size_t from, std::size_t to) {
        copy_to(from);
        copied_ = to;
    }
    std::optional<std::string> finish() {
        if (!changed_) {
            return std::nullopt;
        }
        copy_to(html_.size());
        return std::move(out_);
    }

  private:
    void copy_to(std::size_t at) {
        if (!changed_) {
            out_.reserve(html_.size() + html_.size() / 4);
            changed_ = true;
        }
        out_.append(html_.substr(copied_, at - copied_));
        copied_ = at;
    }

    std::string_view html_;
    std::string out_;
    std::size_t copied_ = 0;
    bool changed_ = false;
};

// The implied closes a start tag causes before it opens its element.
void close_before_start(OpenElements& open, std::string_view name) {
    if ((categories(name) & kIsParagraphCloser)) {
        if (const std::size_t p = open.in_scope("p", true, false); p != npos) {
            open.pop_to(p);
        }
    }
    if ((categories(name) & kIsHeading) && (categories(open.top_name()) & kIsHeading)) {
        open.pop_to(open.size() - 1);
    }
    if (name == "li" || name == "dd" || name == "dt") {
        const std::size_t stop = open.nearest_special(false);
        std::size_t item = open.nearest("li");
        if (name != "li") {
            const std::size_t dd = open.nearest("dd");
            const std::size_t dt = open.nearest("dt");
            item = dd == npos ? dt : (dt == npos ? dd : std::max(dd, dt));
        }
        if (item != npos && (stop == npos || item >= stop)) {
            open.pop_to(item);
        }
    }
    if (name == "button" || name == "a" || name == "nobr") {
        if (const std::size_t same = open.in_scope(name, false, false); same != npos) {
            open.pop_to(same);
        }
    }
    if (name == "option" || name == "optgroup") {
        if (open.top_name() == "option") {
            open.pop_to(open.size() - 1);
        }
        if (name == "optgroup" && open.top_name() == "optgroup") {
            open.pop_to(open.size() - 1);
        }
    }
    if (name == "td" || name == "th" || name == "tr" || name == "tbody" || name == "thead" ||
        name == "tfoot") {
        std::size_t first = npos;
        for (std::string_view part : {"tbody", "thead", "tfoot", "tr", "td", "th"}) {
            const bool closes = (name == "td" || name == "th") ? (part == "td" || part == "th")
                                : name == "tr" ? (part == "tr" || part == "td" || part == "th")
                                               : true;
            const std::size_t at = closes ? open.in_table_scope(part) : npos;
            if (at != npos) {
                first = first == npos ? at : std::min(first, at);
            }
        }
        if (first != npos) {
            open.pop_to(first);
        }
    }
}

// The position of the open element an end tag closes, or npos when the tree builder ignores it.
std::size_t closed_by_end_tag(const OpenElements& open, std::string_view name) {
    if (name == "p") {
        return open.in_scope("p", true, false);
    }
    if (name == "li") {
        return open.in_scope("li", false, true);
    }
    if (categories(name) & kIsHeading) {
        std::size_t best = npos;
        for (std::string_view heading : kHeadings) {
            const std::size_t at = open.in_scope(heading, false, false);
            if (at != npos) {
                best = best == npos ? at : std::max(best, at);
            }
        }
        return best;
    }
    // In a table the end tags of the table and its parts look through open cells and what they hold (the
    // cell is closed on the way), as far as the nearest table.
    if (name == "table" || name == "caption" || name == "tbody" || name == "thead" || name == "tfoot" ||
        name == "tr" || name == "td" || name == "th") {
        return open.in_table_scope(name);
    }
    if ((categories(name) & kIsSpecial) || name == "div" || name == "address") {
        return open.in_scope(name, false, false);
    }
    // Any other end tag closes the nearest element of its name unless a special element is open above it.
    const std::size_t at = open.nearest(name);
    const std::size_t stop = open.nearest_special(true);
    return at != npos && (stop == npos || at >= stop) ? at : npos;
}

}  // namespace

std::optional<std::string> cap_nesting_depth(std::string_view html, std::size_t max_depth) {
    OpenElements open;
    Rewriter out(html);
    // The element opened below the limit that is still open in the rewritten page: it is closed before the
    // next tag, so that it keeps the text that follows it but no element.
    std::string pending_close;
    const auto close_pending = [&](std::size_t at) {
        if (!pending_close.empty()) {
            out.insert(at, "</" + pending_close + ">");
            pending_close.clear();
        }
    };
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (i + 1 >= html.size()) {
            break;
        }
        const char next = html[i + 1];
        if (next == '!' || next == '?') {
            i = markup_declaration_end(html, i);
            continue;
        }
        const bool end_tag = next == '/';
        if (end_tag ? !(i + 2 < html.size() && is_letter(html[i + 2])) : !is_letter(next)) {
            if (end_tag) {
                i = markup_declaration_end(html, i);  // "</>" and "</ ...>" are dropped or bogus comments
            } else {
                ++i;
            }
            continue;
        }
        const Tag tag = read_tag(html, i + (end_tag ? 2 : 1));
        if (tag.end == std::string_view::npos) {
            break;  // the page ends inside the tag, which the parser drops
        }
        close_pending(i);
        const std::string& name = tag.name;
        if (end_tag) {
            if (name == "html" || name == "body" || name == "head" || name == "br") {
                i = tag.end;
                continue;
            }
            const std::size_t at = closed_by_end_tag(open, name);
            if (at != npos) {
                // An end tag of an element opened below the limit closes nothing in the rewritten page.
                if (open.flattened_at(at)) {
                    out.drop(i, tag.end);
                }
                open.pop_to(at);
            }
            i = tag.end;
            continue;
        }
        if (name == "html" || name == "head" || name == "body" || name == "frameset" ||
            ((categories(name) & kIsTablePart) && open.nearest("table") == npos)) {
            i = tag.end;
            continue;
        }
        close_before_start(open, name);
        const bool below_limit = open.size() >= max_depth;
        if (categories(name) & kIsRawText) {
            const std::size_t content_end = raw_text_end(html, tag.end, name);
            i = content_end;  // the end tag is read as a tag of its own and closes nothing open here
            continue;
        }
        if ((categories(name) & kIsVoid) || tag.self_closing) {
            i = tag.end;
            continue;
        }
        open.push(name, below_limit);
        if (below_limit) {
            pending_close = name;
        }
        i = tag.end;
    }
    close_pending(html.size());
    return out.finish();
}

}  // namespace quorvane::markup
