// Shared helpers of the XML reader's tests: a one-line picture of a tree's node table.
#pragma once

#include <string>

#include "xml/xml_tree.h"

namespace quorvane::xml::testing {

// Each stored node as "number:name[text]{attribute=value,...}(children)^parent", separated by "; ",
// a released node as "number:-", then " root=N".
inline std::string describe(const XmlTree& tree) {
    std::string out;
    for (std::int32_t number = 1; number <= tree.node_count(); ++number) {
        if (!out.empty()) {
            out += "; ";
        }
        out += std::to_string(number) + ":";
        XmlNode node;
        if (!tree.get_node(number, node)) {
            out += "-";
            continue;
        }
        out += node.name;
        if (!node.text.empty()) {
            out += "[" + node.text + "]";
        }
        if (!node.attributes.empty()) {
            out += "{";
            for (std::size_t i = 0; i < node.attributes.size(); ++i) {
                out += (i ? "," : "") + node.attributes[i].name + "=" + node.attributes[i].value;
            }
            out += "}";
        }
        if (!node.children.empty()) {
            out += "(";
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                out += (i ? "," : "") + std::to_string(node.children[i]);
            }
            out += ")";
        }
        if (node.parent != 0) {
            out += "^" + std::to_string(node.parent);
        }
    }
    return out + " root=" + std::to_string(tree.root_number());
}

}  // namespace quorvane::xml::testing
