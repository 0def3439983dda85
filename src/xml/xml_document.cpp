/*
 * Answers each path query by resolving the path to a node number with XmlTree::find_number,
 * treating a number of 0 or less as no element, and then asking the tree about that number.
 */
#include "xml/xml_document.h"

namespace quorvane::xml {

std::string XmlDocument::text_at(std::string_view path) const {
    const std::int32_t number = tree_.find_number(path);
    // A path that finds nothing and an element with empty text both give ""; child_count tells
    // them apart.
    return number > 0 ? std::string(tree_.text_view(number)) : std::string();
}

std::optional<std::int32_t> XmlDocument::child_count(std::string_view path) const {
    const std::int32_t number = tree_.find_number(path);
    if (number <= 0) {
        return std::nullopt;
    }
    return tree_.child_count_of(number);
}

bool XmlDocument::child_names(std::string_view path, std::vector<std::string>& names) const {
    // Cleared first, so a false answer never leaves a previous call's names behind.
    names.clear();
    const std::int32_t number = tree_.find_number(path);
    if (number <= 0) {
        return false;
    }
    for (std::int32_t child : tree_.children_of(number)) {
        names.push_back(tree_.name_of(child));
    }
    return true;
}

std::optional<std::string> XmlDocument::attribute_at(std::string_view path, std::string_view name) const {
    const std::int32_t number = tree_.find_number(path);
    std::string value;
    // Short-circuit: first_attribute is asked only for a found node.
    if (number <= 0 || !tree_.first_attribute(number, name, value)) {
        return std::nullopt;
    }
    return value;
}

bool XmlDocument::remove_at(std::string_view path) {
    const std::int32_t number = tree_.find_number(path);
    if (number <= 0) {
        return false;
    }
    tree_.remove_node(number);  // the document element stays
    return true;
}

}  // namespace quorvane::xml
