/*
 * Turns a fetched page into a LoadedPage: decode picks the charset (byte-order mark, then the last
 * Content-Type header, then the meta pre-scan, finally GBK), the UTF-8 text is parsed into an
 * HtmlTree, and when that choice was not certain the parsed head may name a different charset that
 * forces one re-decode and re-parse. The tree then gives the title in GBK, the first usable meta
 * refresh and last the rendered markup, since render_releasing leaves the tree fit only for
 * destruction. The raw bytes are kept only while a re-decode is still possible. resolve_address
 * joins a reference onto a base address.
 */
#include "markup/page_load.h"

#include <memory>

#include "common/charset_decoder.h"
#include "common/encoding.h"
#include "common/gbk_text.h"
#include "markup/html_page.h"
#include "markup/page_charset.h"

namespace quorvane::markup {
namespace {

struct Decoded {
    std::string utf8;
    std::string charset;   // the label the page was decoded with
    bool certain = false;  // a byte-order mark or the header chose it, so no meta element may change it
};

// A meta element names UTF-16 only by mistake (its own bytes could not have been read otherwise):
// browsers take UTF-8 instead.
std::string meta_label(std::string label) {
    // Trimmed and lowered only for the comparison; any other label is returned untouched, blanks
    // and case included.
    const std::string lowered = common::ascii_lower(common::trim_whitespace(label));
    if (lowered == "utf-16" || lowered == "utf-16le" || lowered == "utf-16be") {
        return "utf-8";
    }
    return label;
}

Decoded decode(std::string_view bytes, std::string_view header_block) {
    std::size_t mark = 0;
    const std::string from_mark = charset_from_byte_order_mark(bytes, mark);
    if (!from_mark.empty()) {
        // A mark whose charset fails to decode the rest does not settle it: the header and meta
        // steps still get their turn.
        if (auto decoded = common::decode_to_utf8(bytes.substr(mark), from_mark)) {
            return {std::move(*decoded), from_mark, true};
        }
    }
    const std::string from_header = charset_from_headers(header_block);
    // Reached even when the header named nothing; only a successful decode makes the header's
    // choice certain.
    if (auto decoded = common::decode_to_utf8(bytes, from_header)) {
        return {std::move(*decoded), from_header, true};
    }
    const std::string from_meta = meta_label(charset_from_meta(bytes));
    if (auto decoded = common::decode_to_utf8(bytes, from_meta)) {
        return {std::move(*decoded), from_meta, false};
    }
    // When no label decodes the bytes are read as GBK, and the choice stays uncertain, so a meta
    // element in the parsed head can still change it.
    return {common::gbk_to_utf8(bytes), "gbk", false};
}

// The charset a meta element in the document's head declares; "" when none does.
std::string charset_in_head(const HtmlTree& tree) {
    std::string found;
    // Only meta elements that are direct children of a head that is itself a direct child of the
    // document element are looked at, in order. The search stops at the first meta with a charset
    // attribute, even one empty after trimming, or at the first Content-Type http-equiv whose
    // content names a charset.
    tree.visit_children(tree.root(), [&](const HtmlElement& head) {
        if (head.name() != "head") {
            return false;
        }
        return tree.visit_children(head, [&](const HtmlElement& meta) {
            if (meta.name() != "meta") {
                return false;
            }
            if (const auto charset = meta.attribute("charset")) {
                found = meta_label(common::trim_whitespace(*charset));
                return true;
            }
            const auto equiv = meta.attribute("http-equiv");
            const auto content = meta.attribute("content");
            if (equiv && content && common::equals_nocase(common::trim_whitespace(*equiv), "content-type")) {
                std::string charset = charset_from_meta_content(*content);
                if (!charset.empty()) {
                    found = meta_label(std::move(charset));
                    return true;
                }
            }
            return false;
        });
    });
    return found;
}

// Gives the text's memory back (assigning an empty text would keep it).
void release(std::string& text) {
    std::string().swap(text);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The content of a refresh declaration: a delay, then optionally ";" or "," and "url=" with the address.
std::optional<MetaRefresh> parse_refresh(std::string_view content) {
    std::size_t i = 0;
    while (i < content.size() && is_space(content[i])) {
        ++i;
    }
    // The delay needs at least one digit or must start with '.': ".5" is accepted as delay 0, "x"
    // gives nothing.
    const std::size_t digits = i;
    long long delay = 0;
    while (i < content.size() && content[i] >= '0' && content[i] <= '9') {
        // Saturating at 1 << 30 keeps the value within int for the cast below, however many digits
        // the page writes.
        delay = std::min<long long>(delay * 10 + (content[i] - '0'), 1 << 30);
        ++i;
    }
    if (i == digits && (i >= content.size() || content[i] != '.')) {
        return std::nullopt;
    }
    // A fractional part (and any further digits and dots) is skipped; only whole seconds count.
    while (i < content.size() && ((content[i] >= '0' && content[i] <= '9') || content[i] == '.')) {
        ++i;
    }
    MetaRefresh refresh{static_cast<int>(delay), {}};
    // After the number only a blank, ';', ',' or the end may follow, so "5x" is rejected.
    if (i < content.size() && !is_space(content[i]) && content[i] != ';' && content[i] != ',') {
        return std::nullopt;
    }
    while (i < content.size() && is_space(content[i])) {
        ++i;
    }
    if (i < content.size() && (content[i] == ';' || content[i] == ',')) {
        ++i;
    }
    while (i < content.size() && is_space(content[i])) {
        ++i;
    }
    std::string_view rest = content.substr(i);
    // The url keyword is optional and matched without regard to case; with no '=' after it, "url"
    // stays part of the address.
    if (rest.size() >= 3 && common::equals_nocase(rest.substr(0, 3), "url")) {
        std::size_t k = 3;
        while (k < rest.size() && is_space(rest[k])) {
            ++k;
        }
        if (k < rest.size() && rest[k] == '=') {
            ++k;
            while (k < rest.size() && is_space(rest[k])) {
                ++k;
            }
            rest = rest.substr(k);
        }
    }
    // One pair of quotes around the address is removed, and an unclosed quote takes the rest.
    // Example: 5; URL='next.html' gives delay 5 and address next.html.
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
        const std::size_t close = rest.find(rest.front(), 1);
        rest = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    refresh.address = common::trim_whitespace(rest);
    return refresh;
}

}  // namespace

std::string decode_page(std::string_view bytes, std::string_view header_block) {
    return decode(bytes, header_block).utf8;
}

std::optional<MetaRefresh> meta_refresh(const HtmlTree& tree) {
    std::optional<MetaRefresh> found;
    // Every element in document order; a refresh whose content does not parse resets found and the
    // walk goes on, so the first parsable one wins.
    tree.visit_elements([&found](const HtmlElement& element) {
        if (element.name() != "meta") {
            return false;
        }
        const auto equiv = element.attribute("http-equiv");
        const auto content = element.attribute("content");
        if (!equiv || !content || !common::equals_nocase(common::trim_whitespace(*equiv), "refresh")) {
            return false;
        }
        found = parse_refresh(*content);
        return found.has_value();
    });
    return found;
}

LoadedPage load_page(std::string bytes, std::string_view header_block) {
    Decoded decoded = decode(bytes, header_block);
    if (decoded.certain) {
        release(bytes);  // nothing can make the page be decoded again
    }
    // The text goes into the tree, which releases it once parsed: the page is held once at a time.
    auto tree = std::make_unique<HtmlTree>(std::move(decoded.utf8));
    // The parsed head may name a charset the pre-scan missed. Labels are compared by
    // charset_identity, so two names of one charset cause no re-decode, and neither does a late
    // label it does not recognise.
    if (!decoded.certain) {
        const std::string late = charset_in_head(*tree);
        const std::optional<std::string> now = common::charset_identity(decoded.charset);
        const std::optional<std::string> wanted = common::charset_identity(late);
        if (wanted && wanted != now) {
            if (auto again = common::decode_to_utf8(bytes, late)) {
                // The old tree is destroyed before the new one is built, so two parsed pages are
                // never held together; if the re-decode fails, the first tree stays.
                tree.reset();
                tree = std::make_unique<HtmlTree>(std::move(*again));
            }
        }
        release(bytes);
    }
    LoadedPage page;
    // Title and refresh are read before render_releasing, after which the tree may only be
    // destroyed.
    page.title = common::utf8_to_gbk(tree->title());
    page.refresh = meta_refresh(*tree);
    page.markup = tree->render_releasing();
    return page;
}

std::string resolve_address(std::string_view base, std::string_view reference) {
    // Without "://" in the base the scheme defaults to http and the host is taken to start at the
    // base's first character.
    const auto scheme_end = base.find("://");
    const std::string_view scheme =
        scheme_end == std::string_view::npos ? "http" : base.substr(0, scheme_end);
    const std::size_t host_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    // The origin is everything before the first '/', '?' or '#' after the host.
    const std::size_t path_start = std::min(base.find_first_of("/?#", host_start), base.size());
    // A scheme is a letter, then letters, digits, '+', '-' or '.', up to a ':'; "c:x" counts,
    // while "1a:x" and ":x" do not.
    const auto has_scheme = [](std::string_view text) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return false;
        }
        for (std::size_t i = 0; i < colon; ++i) {
            const char c = text[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) {
                return false;
            }
        }
        return true;
    };
    if (reference.empty()) {
        return std::string(base);
    }
    if (has_scheme(reference)) {
        return std::string(reference);
    }
    // Scheme-relative: the base's scheme and a ':' are put in front.
    if (reference.starts_with("//")) {
        return std::string(scheme) + ":" + std::string(reference);
    }
    const std::string origin(base.substr(0, path_start));
    if (reference.front() == '/') {
        return origin + std::string(reference);
    }
    std::string_view path = base.substr(path_start);
    path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
    // A query replaces the base's query and keeps its path, or "/" when the base has none.
    if (reference.front() == '?') {
        return origin + std::string(path.empty() ? "/" : path) + std::string(reference);
    }
    // A fragment keeps the whole base up to any fragment it already had.
    if (reference.front() == '#') {
        return std::string(base.substr(0, std::min(base.find('#'), base.size()))) + std::string(reference);
    }
    // A relative path replaces everything after the last '/' of the base path, whose query and
    // fragment are dropped. Example: a base path /a/b?q with reference c gives the origin plus
    // /a/c; a base with no path gives the directory "/".
    const std::size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
    return origin + directory + std::string(reference);
}

}  // namespace quorvane::markup
