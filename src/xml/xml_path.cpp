// Path queries of XmlTree: steps are resolved from the document element on every call, walking the
// stored child chains without copying any node.
#include <limits>

#include "common/gbk_text.h"
#include "xml/xml_tree.h"

namespace quorvane::xml {

// Out's lists are emptied before the lookup, so a failed search leaves them empty; find_number
// gives either -1 or a live number of 1 or more, and only the latter is copied.
bool XmlTree::find_node(std::string_view path, XmlNode& out) const {
    out.attributes.clear();
    out.children.clear();
    const std::int32_t number = find_number(path);
    return number > 0 && get_node(number, out);
}

std::int32_t XmlTree::find_number(std::string_view path) const {
    // A final "/" adds no step.
    if (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (path.empty()) {
        return -1;
    }
    // -1 stands above the document element, so the first step must be the document element's name,
    // @1 or @#N.
    std::int32_t position = -1;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        position = resolve_step(position,
                                path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (position == -1) {
            return -1;
        }
        // A step that lands on the document element comes back as 0 and becomes its real number
        // before the next step; "a/@2" goes -1, 0, root_, then the root's second child.
        if (position == 0) {
            position = root_;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    // This rejects an "@#N" last step that names a released or out-of-table node, and an empty
    // tree, where root_ is 0.
    return position >= 1 && live(position) ? position : -1;
}

std::int32_t XmlTree::resolve_step(std::int32_t position, std::string_view step) const {
    if (position >= 0) {
        position = position == 0 ? root_ : position;
        if (!live(position)) {
            return -1;
        }
    }
    if (!step.empty() && step.front() == '@') {
        if (step.size() == 1) {
            return -1;
        }
        if (step[1] == '#') {  // absolute node number
            if (step == "@#0") {
                return 0;
            }
            // A value of 0 or less, or beyond the int32 range, gives -1; whether the node is live
            // is left to the caller.
            const std::int64_t number = common::text_to_int(step.substr(2));
            return number <= 0 || number > std::numeric_limits<std::int32_t>::max()
                       ? -1
                       : static_cast<std::int32_t>(number);
        }
        const std::int64_t index = common::text_to_int(step.substr(1));  // 1-based child position
        if (position < 0) {
            // Above the document element only one child exists, so @1 gives 0 and any other index
            // gives -1.
            return index == 1 ? 0 : -1;
        }
        return nth_child(position, index);
    }
    if (step.empty()) {
        return -1;
    }
    if (position < 0) {
        return live(root_) && view(node(root_).name) == step ? 0 : -1;
    }
    return first_child_named(position, step);
}

std::int32_t XmlTree::first_child_named(std::int32_t number, std::string_view name) const {
    // With duplicate names the earliest in document order wins; a removed child is unlinked from
    // the chain and never met.
    for (std::int32_t child = node(number).first_child; child != 0; child = node(child).next_sibling) {
        if (view(node(child).name) == name) {
            return child;
        }
    }
    return -1;
}

std::int32_t XmlTree::nth_child(std::int32_t number, std::int64_t position) const {
    // The count bound keeps the walk below inside the chain: with 3 children, position 4 gives -1
    // and position 3 takes two hops.
    if (position < 1 || position > node(number).child_count) {
        return -1;
    }
    std::int32_t child = node(number).first_child;
    for (std::int64_t i = 1; i < position; ++i) {
        child = node(child).next_sibling;
    }
    return child;
}

}  // namespace quorvane::xml
