#include "markup/html_page.h"

#include <gumbo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "markup/depth_cap.h"
#include "markup/markup_writer.h"
#include "markup/render_markup.h"

namespace quorvane::markup {

// The parser's memory. Its tree is millions of small blocks on a large page (a node is 128 bytes, an
// attribute 104, most texts a few bytes), for which the general allocator spends a header and rounding
// each, and then as many calls again to free them one by one. Here small blocks come from slabs of one
// size each, without a header; freed ones are reused for the same size; the whole pool goes at once.
//
// Two things keep a large page's peak down. While the parser reads, the text it has read is given back to
// the system page by page (`watch_input`): the parser reads forward only, and where it stands is seen in
// the nodes it makes. While the tree is written out, the written nodes are given back (`start_release`,
// `release`), and every slab whose blocks are all released goes back to the system.
class GumboPool {
  public:
    GumboPool() = default;
    ~GumboPool() {
        for (const Slab& slab : slabs_) {
            ::munmap(slab.begin, kSlabBytes);
        }
        for (void* block : large_) {
            std::free(block);
        }
    }
    GumboPool(const GumboPool&) = delete;
    GumboPool& operator=(const GumboPool&) = delete;

    static void* allocate(void* pool, std::size_t size) { return static_cast<GumboPool*>(pool)->take(size); }
    static void deallocate(void* pool, void* block) { static_cast<GumboPool*>(pool)->give_back(block); }

    // From now until `stop_watching` (the parse), the closed elements' attributes are shortened, and the
    // pages of `text` behind the parser are given back to the system, except those of `kept` (sorted page
    // numbers from the text's first page), which are read again later; none are given back without `kept`.
    void watch_input(std::string& text, std::optional<std::vector<std::size_t>> kept) {
        input_ = text.data();
        input_size_ = text.size();
        release_text_ = kept.has_value();
        kept_pages_ = kept ? std::move(*kept) : std::vector<std::size_t>();
        released_ = 0;
        progress_ = 0;
        newest_node_ = nullptr;
        document_ = nullptr;
        nodes_ = 0;
    }
    void stop_watching() { input_ = nullptr; }

    // From now on `release` gives blocks up for good (nothing is allocated any more).
    void start_release() {
        for (Slab& slab : slabs_) {
            const std::size_t block_bytes = slab.size_class + 1;
            const SizeClass& size_class = classes_[slab.size_class];
            const bool newest = size_class.end == slab.begin + kSlabBytes;
            slab.live = static_cast<std::uint32_t>(
                (newest ? static_cast<std::size_t>(size_class.next - slab.begin) : kSlabBytes) / block_bytes);
        }
        for (SizeClass& size_class : classes_) {
            for (char* block : size_class.free) {
                if (Slab* slab = slab_of(block)) {
                    --slab->live;
                }
            }
            std::vector<char*>().swap(size_class.free);
        }
        releasing_ = true;
    }
    // A block that nothing reads again (after `start_release`).
    void release(const void* block) {
        if (block == nullptr) {
            return;
        }
        Slab* slab = slab_of(static_cast<char*>(const_cast<void*>(block)));
        if (slab == nullptr) {
            large_.erase(const_cast<void*>(block));
            std::free(const_cast<void*>(block));
        } else if (--slab->live == 0) {
            ::madvise(slab->begin, kSlabBytes, MADV_DONTNEED);
        }
    }

  private:
    static constexpr std::size_t kSlabBytes = std::size_t{1} << 20;
    static constexpr std::size_t kLargestSmall = 256;
    // One class per size: most blocks of a page's tree are texts of a few bytes, which a coarser grain
    // would round up (structures and pointer arrays, a multiple of 8 bytes long, stay aligned).
    static constexpr std::size_t kClasses = kLargestSmall;
    // The text is given back in steps of this much, keeping as much behind the parser's last node.
    static constexpr std::size_t kReleaseStep = std::size_t{1} << 20;
    static constexpr std::size_t kReleaseMargin = std::size_t{256} << 10;

    struct Slab {
        char* begin;
        std::size_t size_class;
        std::uint32_t live;  // blocks not yet released (counted from start_release on)
    };
    struct SizeClass {
        char* next = nullptr;  // unused room of the class's newest slab
        char* end = nullptr;
        std::vector<char*> free;  // blocks given back (some are shorter than a pointer)
    };

    void* take(std::size_t size) {
        if (size == sizeof(GumboNode) && input_ != nullptr) {
            note_progress();
            if (document_ == nullptr) {
                // The parser's first node is the document.
                document_ = take_block(size);
                newest_node_ = document_;
                return document_;
            }
            if (++nodes_ % kNodesPerShrink == 0) {
                shrink_closed_attributes();
            }
        }
        void* block = take_block(size);
        if (size == sizeof(GumboNode)) {
            newest_node_ = block;
        }
        return block;
    }

    // An attribute of an element that the parser has closed for good needs no more than its name and value
    // (the parser reads only those of such an element, and only when destroying it): its record is cut to
    // them, and the rest goes back to the pool for the next attributes. Elements whose records the parser
    // copies whole or whose attributes it may still add to are left as they are: those of the list of
    // formatting elements, html, head and body, templates and foreign elements.
    static constexpr std::size_t kShortAttribute = offsetof(GumboAttribute, value) + sizeof(const char*);
    // Marks a subtree already walked. It is the one bit below the parser's highest flag that the parser
    // never sets or reads, so the flags stay a value of their type.
    static constexpr GumboParseFlags kSettled = static_cast<GumboParseFlags>(1U << 2);
    static_assert((GUMBO_INSERTION_BY_PARSER | GUMBO_INSERTION_IMPLICIT_END_TAG | GUMBO_INSERTION_IMPLIED |
                   GUMBO_INSERTION_CONVERTED_FROM_END_TAG | GUMBO_INSERTION_FROM_ISINDEX |
                   GUMBO_INSERTION_FROM_IMAGE | GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                   GUMBO_INSERTION_ADOPTION_AGENCY_CLONED | GUMBO_INSERTION_ADOPTION_AGENCY_MOVED |
                   GUMBO_INSERTION_FOSTER_PARENTED) == 0x7fb);

    static bool keeps_whole_attributes(const GumboNode& node) {
        if (node.type != GUMBO_NODE_ELEMENT || node.v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
            return true;
        }
        switch (node.v.element.tag) {
            case GUMBO_TAG_HTML:
            case GUMBO_TAG_HEAD:
            case GUMBO_TAG_BODY:
            case GUMBO_TAG_TEMPLATE:
            case GUMBO_TAG_A:
            case GUMBO_TAG_B:
            case GUMBO_TAG_BIG:
            case GUMBO_TAG_CODE:
            case GUMBO_TAG_EM:
            case GUMBO_TAG_FONT:
            case GUMBO_TAG_I:
            case GUMBO_TAG_NOBR:
            case GUMBO_TAG_S:
            case GUMBO_TAG_SMALL:
            case GUMBO_TAG_STRIKE:
            case GUMBO_TAG_STRONG:
            case GUMBO_TAG_TT:
            case GUMBO_TAG_U:
                return true;
            default:
                return false;
        }
    }

    // Closed: popped off the parser's stack of open elements (only then is an end position recorded).
    static bool closed(const GumboNode& node) {
        return (node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE) &&
               node.v.element.end_pos.offset != 0;
    }

    // Walks the tree built so far, skipping the subtrees settled before (closed, with every element in them
    // closed), and shortens the attributes of the closed elements.
    void shrink_closed_attributes() {
        auto* document = static_cast<GumboNode*>(document_);
        if (document->type != GUMBO_NODE_DOCUMENT || document->parent != nullptr) {
            return;
        }
        struct Step {
            GumboNode* node;
            unsigned int next;
            bool settled;  // every element below it seen so far is settled
        };
        std::vector<Step> steps{{document, 0, false}};
        while (!steps.empty()) {
            Step& step = steps.back();
            const GumboVector& children = step.node->type == GUMBO_NODE_DOCUMENT
                                              ? step.node->v.document.children
                                              : step.node->v.element.children;
            if (step.next < children.length) {
                auto* child = static_cast<GumboNode*>(children.data[step.next++]);
                if ((child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) &&
                    (child->parse_flags & kSettled) == 0) {
                    steps.push_back({child, 0, true});
                }
                continue;
            }
            GumboNode& node = *step.node;
            const bool settled = step.settled && node.type != GUMBO_NODE_DOCUMENT && closed(node);
            steps.pop_back();
            if (!settled && !steps.empty()) {
                steps.back().settled = false;
            }
            if (settled) {
                if (!keeps_whole_attributes(node)) {
                    shorten_attributes(node.v.element.attributes);
                }
                node.parse_flags = static_cast<GumboParseFlags>(node.parse_flags | kSettled);
            }
        }
    }

    void shorten_attributes(GumboVector& attributes) {
        for (unsigned int i = 0; i < attributes.length; ++i) {
            void* whole = attributes.data[i];
            void* shortened = take_block(kShortAttribute);
            if (shortened == nullptr) {
                return;
            }
            std::memcpy(shortened, whole, kShortAttribute);
            attributes.data[i] = shortened;
            give_back(whole);
        }
    }

    void* take_block(std::size_t size) {
        if (size > kLargestSmall) {
            void* block = std::malloc(size);
            if (block != nullptr) {
                large_.insert(block);
            }
            return block;
        }
        const std::size_t index = size == 0 ? 0 : size - 1;
        SizeClass& size_class = classes_[index];
        if (!size_class.free.empty()) {
            char* block = size_class.free.back();
            size_class.free.pop_back();
            return block;
        }
        const std::size_t block_bytes = index + 1;
        if (size_class.next == nullptr ||
            size_class.end - size_class.next < static_cast<std::ptrdiff_t>(block_bytes)) {
            void* slab =
                ::mmap(nullptr, kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (slab == MAP_FAILED) {
                return nullptr;
            }
            const Slab added{static_cast<char*>(slab), index, 0};
            slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), added,
                                           [](const Slab& a, const Slab& b) { return a.begin < b.begin; }),
                          added);
            last_ = kNone;
            size_class.next = added.begin;
            size_class.end = added.begin + kSlabBytes;
        }
        void* block = size_class.next;
        size_class.next += block_bytes;
        return block;
    }

    void give_back(void* block) {
        if (block == nullptr) {
            return;
        }
        if (releasing_) {
            release(block);
            return;
        }
        const Slab* slab = slab_of(static_cast<char*>(block));
        if (slab == nullptr) {
            large_.erase(block);
            std::free(block);
            return;
        }
        classes_[slab->size_class].free.push_back(static_cast<char*>(block));
    }

    // The parser asks for a node once the one before is filled in: that node's place in the text (a start
    // tag or the start of a text) lies behind everything the tokenizer reads from now on. A block that
    // does not hold a node (a text of the same size, a node still being filled in) is told apart by its
    // position disagreeing with its pointer into the text.
    void note_progress() {
        const auto* node = static_cast<const GumboNode*>(newest_node_);
        if (node == nullptr) {
            return;
        }
        const char* start = nullptr;
        std::size_t offset = 0;
        // The block may hold anything, so its type field is read as a plain number, not as the enum.
        std::underlying_type_t<GumboNodeType> type = 0;
        std::memcpy(&type, &node->type, sizeof type);
        switch (type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE:
                start = node->v.element.original_tag.data;
                offset = node->v.element.start_pos.offset;
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_COMMENT:
            case GUMBO_NODE_WHITESPACE:
                start = node->v.text.original_text.data;
                offset = node->v.text.start_pos.offset;
                break;
            default:
                return;
        }
        if (offset >= input_size_ || start != input_ + offset || offset <= progress_) {
            return;
        }
        progress_ = offset;
        if (release_text_ && progress_ >= released_ + kReleaseStep + kReleaseMargin) {
            release_input(progress_ - kReleaseMargin);
        }
    }

    // Gives back the whole pages of the text from `released_` to `up_to`, except the kept ones.
    void release_input(std::size_t up_to) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto base = reinterpret_cast<std::uintptr_t>(input_);
        const std::uintptr_t first_page = base / page;
        // The page the text starts in is shared with what lies before it.
        std::uintptr_t from = std::max((base + page - 1) / page, (base + released_) / page);
        const std::uintptr_t to = (base + up_to) / page;
        released_ = to * page - base;
        auto kept = std::lower_bound(kept_pages_.begin(), kept_pages_.end(), from - first_page);
        while (from < to) {
            std::uintptr_t end = to;
            if (kept != kept_pages_.end() && *kept + first_page < to) {
                end = *kept + first_page;
            }
            if (end > from) {
                ::madvise(reinterpret_cast<void*>(from * page), (end - from) * page, MADV_DONTNEED);
            }
            from = end + 1;
            if (kept != kept_pages_.end() && end == *kept + first_page) {
                ++kept;
            }
        }
    }

    // The slab holding the block (the last one found is tried first); none for a large block.
    Slab* slab_of(char* block) {
        if (last_ != kNone && block >= slabs_[last_].begin && block < slabs_[last_].begin + kSlabBytes) {
            return &slabs_[last_];
        }
        auto after = std::upper_bound(slabs_.begin(), slabs_.end(), block,
                                      [](const char* b, const Slab& slab) { return b < slab.begin; });
        if (after == slabs_.begin() || block >= std::prev(after)->begin + kSlabBytes) {
            return nullptr;
        }
        last_ = static_cast<std::size_t>(std::prev(after) - slabs_.begin());
        return &slabs_[last_];
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::array<SizeClass, kClasses> classes_;
    std::vector<Slab> slabs_;   // sorted by address
    std::size_t last_ = kNone;  // index in slabs_ of the last one found
    std::unordered_set<void*> large_;
    bool releasing_ = false;
    // The text being parsed, while it is watched.
    const char* input_ = nullptr;
    std::size_t input_size_ = 0;
    bool release_text_ = false;
    std::vector<std::size_t> kept_pages_;
    std::size_t released_ = 0;  // the text before this is given back (but for the kept pages)
    std::size_t progress_ = 0;  // the parser's furthest node starts here
    const void* newest_node_ = nullptr;
    // The element records are shortened every so many nodes.
    static constexpr std::size_t kNodesPerShrink = std::size_t{1} << 16;
    void* document_ = nullptr;
    std::size_t nodes_ = 0;
};

namespace {

// Like a browser's parser, the tree is at most this deep: elements nested deeper become children of the
// element at the limit, in document order, keeping their own text but no elements (those follow them as
// siblings). This bounds the recursion of everything that walks the tree, whatever the page.
constexpr int kMaxDepth = 512;
// The depth pre-pass flattens a little deeper than the tree's limit, so that a page it judges slightly too
// deep (it follows the tree builder's rules only as far as depth goes) still gets its exact shape here.
constexpr std::size_t kPrePassDepth = kMaxDepth + 16;

bool is_element(const GumboNode& node) {
    return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

const GumboNode& child_at(const GumboVector& children, unsigned int i) {
    return *static_cast<const GumboNode*>(children.data[i]);
}

std::optional<std::string> identifier(const char* text) {
    // gumbo reports a missing identifier as the empty text; an explicitly empty one looks the same.
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

// Calls `visit` for `root` and its descendants in document order until it returns true.
template <typename Visit>
bool visit_preorder(const GumboNode& root, const Visit& visit) {
    if (visit(root)) {
        return true;
    }
    if (!is_element(root)) {
        return false;
    }
    std::vector<std::pair<const GumboVector*, unsigned int>> pending{{&root.v.element.children, 0}};
    while (!pending.empty()) {
        auto& [siblings, index] = pending.back();
        if (index >= siblings->length) {
            pending.pop_back();
            continue;
        }
        const GumboNode& node = child_at(*siblings, index++);
        if (visit(node)) {
            return true;
        }
        if (is_element(node)) {
            pending.emplace_back(&node.v.element.children, 0);
        }
    }
    return false;
}

// The pages of `html` (numbered from the one it starts in) that are read once the parser has passed them:
// those holding the start of a tag whose name the parser does not know (after the parse such an element's
// name is read from the text; a name of other than ASCII letters and digits counts as unknown). Nothing on
// a page with svg or math elements: the parser reads the start tags of foreign elements again at their
// end tags.
std::optional<std::vector<std::size_t>> pages_read_again(const std::string& html) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(html.data());
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::vector<std::size_t> pages;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (at + 1 >= html.size() || !letter(html[at + 1])) {
            continue;
        }
        std::size_t end = at + 1;
        bool plain = true;
        while (end < html.size() &&
               std::string_view(" \t\n\f\r/>").find(html[end]) == std::string_view::npos) {
            plain = plain && (letter(html[end]) || (html[end] >= '0' && html[end] <= '9'));
            ++end;
        }
        const std::string name = common::ascii_lower(std::string_view(html).substr(at + 1, end - at - 1));
        if (name == "svg" || name == "math") {
            return std::nullopt;
        }
        if (plain &&
            gumbo_tagn_enum(name.data(), static_cast<unsigned int>(name.size())) != GUMBO_TAG_UNKNOWN) {
            continue;
        }
        for (std::uintptr_t p = (base + at) / page; p <= (base + std::min(end + 1, html.size() - 1)) / page;
             ++p) {
            if (pages.empty() || pages.back() < p - base / page) {
                pages.push_back(p - base / page);
            }
        }
    }
    return pages;
}

}  // namespace

struct HtmlTree::Parsed {
    explicit Parsed(std::string html) : text_bytes(html.size()) {
        GumboOptions parse_options = kGumboDefaultOptions;
        parse_options.allocator = &GumboPool::allocate;
        parse_options.deallocator = &GumboPool::deallocate;
        parse_options.userdata = &pool;
        // The parser keeps a copy of the open-element stack with every error it records, which costs
        // gigabytes on a page of deeply nested unclosed tags; nothing here reads the errors.
        parse_options.max_errors = 0;
        if (std::optional<std::string> capped = cap_nesting_depth(html, kPrePassDepth)) {
            html = std::move(*capped);
        }
        // The tree lives in the pool and goes with it: gumbo_destroy_output would only give every block
        // back one by one.
        pool.watch_input(html, pages_read_again(html));
        output = gumbo_parse_with_options(&parse_options, html.data(), html.size());
        pool.stop_watching();
        if (output == nullptr) {
            return;
        }
        // The names of elements the parser does not know are read from the text (the others are the
        // parser's own), so they are copied before the text goes.
        visit_preorder(*output->root, [this](const GumboNode& node) {
            if (is_element(node) && node.v.element.tag == GUMBO_TAG_UNKNOWN) {
                GumboStringPiece original = node.v.element.original_tag;
                gumbo_tag_from_original_text(&original);
                unknown_names.emplace(&node,
                                      common::ascii_lower(std::string_view(original.data, original.length)));
            }
            return false;
        });
    }

    std::string_view name_of(const GumboNode& element) const {
        if (element.v.element.tag != GUMBO_TAG_UNKNOWN) {
            return gumbo_normalized_tagname(element.v.element.tag);
        }
        const auto found = unknown_names.find(&element);
        return found == unknown_names.end() ? std::string_view() : std::string_view(found->second);
    }

    std::size_t text_bytes;
    GumboPool pool;
    GumboOutput* output = nullptr;
    std::unordered_map<const GumboNode*, std::string> unknown_names;
};

namespace {

// Writes the tree as render_markup writes the MarkupDocument that parse_html makes of it, flattening
// below kMaxDepth the same way, without building that document.
class TreeWriter {
  public:
    // With `release`, every node is given back to it once written.
    TreeWriter(const HtmlTree::Parsed& parsed, MarkupWriter& writer, GumboPool* release = nullptr)
        : parsed_(parsed), writer_(writer), release_(release) {}

    void write(const GumboNode& root) {
        if (open(root)) {
            frames_.push_back({&root, 0, 0, Frame::Kind::children});
        }
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            const GumboVector& children = frame.element->v.element.children;
            if (frame.next >= children.length) {
                if (frame.kind == Frame::Kind::children) {
                    writer_.end_element(parsed_.name_of(*frame.element));
                }
                const GumboNode* done = frame.element;
                frames_.pop_back();
                release_element(*done);
                continue;
            }
            const GumboNode& child = child_at(children, frame.next++);
            if (frame.kind == Frame::Kind::flattened) {
                // The elements and comments below a flattened element, in document order; its texts are in
                // it.
                if (is_element(child)) {
                    write_flattened(child);
                } else {
                    if (child.type == GUMBO_NODE_COMMENT) {
                        writer_.comment(child.v.text.text);
                    }
                    release_leaf(child);
                }
                continue;
            }
            const bool raw = writer_.raw_text_content(parsed_.name_of(*frame.element));
            if (!is_element(child)) {
                write_leaf(child, raw);
                release_leaf(child);
            } else if (frame.depth + 1 >= kMaxDepth) {
                write_flattened(child);
            } else if (open(child)) {
                frames_.push_back({&child, 0, frame.depth + 1, Frame::Kind::children});
            } else {
                release_element(child);
            }
        }
    }

  private:
    struct Frame {
        enum class Kind { children, flattened };
        const GumboNode* element;
        unsigned int next;
        int depth;
        Kind kind;
    };

    // The start tag; false for a void element. The attributes are given back once written.
    bool open(const GumboNode& element) {
        const std::string_view name = parsed_.name_of(element);
        writer_.begin_element(name);
        const GumboVector& attributes = element.v.element.attributes;
        for (unsigned int i = 0; i < attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
            writer_.attribute(attribute->name, attribute->value);
            if (release_ != nullptr) {
                release_->release(attribute->name);
                release_->release(attribute->value);
                release_->release(attribute);
            }
        }
        if (release_ != nullptr) {
            release_->release(attributes.data);
        }
        return writer_.end_start_tag(name);
    }

    // An element whose start tag and children are written (the children given back already).
    void release_element(const GumboNode& element) {
        if (release_ != nullptr) {
            release_->release(element.v.element.children.data);
            release_->release(&element);
        }
    }

    void release_leaf(const GumboNode& leaf) {
        if (release_ != nullptr) {
            release_->release(leaf.v.text.text);
            release_->release(&leaf);
        }
    }

    void write_leaf(const GumboNode& node, bool raw) {
        if (node.type == GUMBO_NODE_COMMENT) {
            writer_.comment(node.v.text.text);
        } else {
            writer_.text(node.v.text.text, raw);
        }
    }

    // An element below the depth limit: itself with the texts directly in it, then what lies below it.
    void write_flattened(const GumboNode& element) {
        if (open(element)) {
            const bool raw = writer_.raw_text_content(parsed_.name_of(element));
            const GumboVector& children = element.v.element.children;
            for (unsigned int i = 0; i < children.length; ++i) {
                const GumboNode& child = child_at(children, i);
                if (!is_element(child) && child.type != GUMBO_NODE_COMMENT) {
                    writer_.text(child.v.text.text, raw);
                }
            }
            writer_.end_element(parsed_.name_of(element));
        }
        frames_.push_back({&element, 0, kMaxDepth, Frame::Kind::flattened});
    }

    const HtmlTree::Parsed& parsed_;
    MarkupWriter& writer_;
    GumboPool* release_;
    std::vector<Frame> frames_;
};

}  // namespace

std::string_view HtmlElement::name() const {
    return tree_->parsed_->name_of(*static_cast<const GumboNode*>(node_));
}

std::optional<std::string_view> HtmlElement::attribute(std::string_view name) const {
    const GumboVector& attributes = static_cast<const GumboNode*>(node_)->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        if (name == attribute->name) {
            return std::string_view(attribute->value);
        }
    }
    return std::nullopt;
}

HtmlTree::HtmlTree(std::string html_utf8) : parsed_(std::make_unique<Parsed>(std::move(html_utf8))) {}

HtmlTree::~HtmlTree() = default;

std::optional<MarkupDoctype> HtmlTree::doctype() const {
    if (parsed_->output == nullptr) {
        return std::nullopt;
    }
    const GumboDocument& parsed = parsed_->output->document->v.document;
    if (!parsed.has_doctype) {
        return std::nullopt;
    }
    // gumbo does not hand out the tokenizer's force-quirks flag, but its own quirks verdict includes it;
    // that verdict never says quirks where the standard does not (it misses some cases, which document_mode's
    // own lists supply), so it may stand in for the flag.
    return MarkupDoctype{parsed.name != nullptr ? parsed.name : "", identifier(parsed.public_identifier),
                         identifier(parsed.system_identifier),
                         parsed.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS};
}

std::string HtmlTree::render() const {
    return render(nullptr);
}

std::string HtmlTree::render_releasing() {
    std::string markup = render(&parsed_->pool);
    parsed_.reset();
    return markup;
}

std::string HtmlTree::render(GumboPool* release) const {
    const MarkupForm form = markup_form_for(document_mode(doctype()));
    if (parsed_->output == nullptr) {
        MarkupDocument empty;
        empty.root = MarkupNode::element("html");
        return render_markup(empty, form);
    }
    // The rendered page is about as long as the page.
    MarkupWriter writer(form, false, parsed_->text_bytes);
    if (release != nullptr) {
        release->start_release();
    }
    TreeWriter(*parsed_, writer, release).write(*parsed_->output->root);
    return writer.finish();
}

std::string HtmlTree::title() const {
    if (parsed_->output == nullptr) {
        return {};
    }
    std::string text;
    visit_preorder(*parsed_->output->root, [&](const GumboNode& node) {
        if (!is_element(node) || node.v.element.tag != GUMBO_TAG_TITLE) {
            return false;
        }
        const GumboVector& children = node.v.element.children;
        for (unsigned int i = 0; i < children.length; ++i) {
            const GumboNode& child = child_at(children, i);
            if (!is_element(child) && child.type != GUMBO_NODE_COMMENT) {
                text += child.v.text.text;
            }
        }
        return true;
    });
    return collapse_title_whitespace(text);
}

HtmlElement HtmlTree::root() const {
    return HtmlElement(*this, parsed_->output != nullptr ? parsed_->output->root : nullptr);
}

bool HtmlTree::visit_children(const HtmlElement& parent,
                              const std::function<bool(const HtmlElement&)>& visit) const {
    if (parent.node_ == nullptr) {
        return false;
    }
    const GumboVector& children = static_cast<const GumboNode*>(parent.node_)->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const GumboNode& child = child_at(children, i);
        if (is_element(child) && visit(HtmlElement(*this, &child))) {
            return true;
        }
    }
    return false;
}

bool HtmlTree::visit_elements(const std::function<bool(const HtmlElement&)>& visit) const {
    if (parsed_->output == nullptr) {
        return false;
    }
    return visit_preorder(*parsed_->output->root, [&](const GumboNode& node) {
        return is_element(node) && visit(HtmlElement(*this, &node));
    });
}

namespace {

MarkupNode convert_node(const HtmlTree::Parsed& parsed, const GumboNode& node, int depth);

MarkupNode element_without_children(const HtmlTree::Parsed& parsed, const GumboNode& node) {
    const GumboElement& element = node.v.element;
    MarkupNode converted = MarkupNode::element(std::string(parsed.name_of(node)));
    converted.attributes.reserve(element.attributes.length);
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        converted.attributes.push_back({attribute->name, attribute->value});
    }
    return converted;
}

// Appends every descendant in `children` to `out`, in document order, as a flat list: elements without
// element children, each with the text directly inside it; comments and the text directly in `children`
// as they are.
void flatten_into(const HtmlTree::Parsed& parsed, std::vector<MarkupNode>& out, const GumboVector& children) {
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
            out.push_back(element_without_children(parsed, child));
            pending.push_back({&child.v.element.children, 0, out.size() - 1});
        } else if (child.type == GUMBO_NODE_COMMENT || owner == kTop) {
            out.push_back(convert_node(parsed, child, kMaxDepth));
        } else {
            out[owner].children.push_back(convert_node(parsed, child, kMaxDepth));
        }
    }
}

MarkupNode convert_element(const HtmlTree::Parsed& parsed, const GumboNode& node, int depth) {
    MarkupNode converted = element_without_children(parsed, node);
    const GumboElement& element = node.v.element;
    if (depth + 1 >= kMaxDepth) {
        flatten_into(parsed, converted.children, element.children);
        return converted;
    }
    converted.children.reserve(element.children.length);
    for (unsigned int i = 0; i < element.children.length; ++i) {
        converted.children.push_back(convert_node(parsed, child_at(element.children, i), depth + 1));
    }
    return converted;
}

MarkupNode convert_node(const HtmlTree::Parsed& parsed, const GumboNode& node, int depth) {
    switch (node.type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            return convert_element(parsed, node, depth);
        case GUMBO_NODE_COMMENT:
            return MarkupNode::comment(node.v.text.text);
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
        default:
            return MarkupNode::text_node(node.v.text.text);
    }
}

}  // namespace

MarkupDocument parse_html(std::string_view html_utf8) {
    const HtmlTree tree{std::string(html_utf8)};
    MarkupDocument document;
    document.doctype = tree.doctype();
    if (tree.parsed_->output == nullptr) {
        document.root = MarkupNode::element("html");
        return document;
    }
    document.root = convert_node(*tree.parsed_, *tree.parsed_->output->root, 0);
    return document;
}

RenderedPage render_html(std::string_view html_utf8) {
    const HtmlTree tree{std::string(html_utf8)};
    return RenderedPage{tree.render(), common::utf8_to_gbk(tree.title())};
}

}  // namespace quorvane::markup
