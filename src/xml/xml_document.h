// XmlDocument: the object through which callers read open-API responses. It owns one XmlTree and
// answers by path (see XmlTree's path forms): the text of an element, how many children it has and
// their names, an attribute's value; and it removes elements. Each step picks the first matching child,
// so a list of repeated elements is walked by reading the first one and then removing it.
//
// Nothing is reported or logged: a path that finds nothing gives an empty value and changes nothing.
// One thread at a time uses a document; copies are deep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_tree.h"

namespace quorvane::xml {

class XmlDocument {
  public:
    // XmlTree::load. Callers reading API responses pass true for both flags.
    bool load(std::string_view document, bool force_utf8, bool quote_aware) {
        return tree_.load(document, force_utf8, quote_aware);
    }

    // The element's text, undecoded; empty when no element is at the path.
    std::string text_at(std::string_view path) const;

    // The number of child elements, whatever their names (0 for an element without children); nothing
    // when no element is at the path.
    std::optional<std::int32_t> child_count(std::string_view path) const;

    // The children's names in document order, one entry per child; empty and false when no element is
    // at the path.
    bool child_names(std::string_view path, std::vector<std::string>& names) const;

    // The value of the element's first attribute named exactly `name` (case matters); nothing when there
    // is no element at the path or no such attribute.
    std::optional<std::string> attribute_at(std::string_view path, std::string_view name) const;

    // Removes the element at the path with everything below it; true when an element was found. The
    // document element is found but never removed.
    bool remove_at(std::string_view path);

    const XmlTree& tree() const { return tree_; }
    XmlTree& tree() { return tree_; }

  private:
    XmlTree tree_;
};

}  // namespace quorvane::xml
