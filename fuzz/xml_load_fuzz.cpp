// Loads arbitrary bytes as an XML document, then runs path queries and removals over the result.
// Input: the first byte picks the load flags; the bytes after the first NUL of the rest (which the load
// ignores) are extra paths, one per line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"
#include "xml/xml_document.h"

using quorvane::xml::XmlDocument;
using quorvane::xml::XmlNode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool force_utf8 = (data[0] & 1) != 0;
    const bool quote_aware = (data[0] & 2) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<std::string> paths = {"@1",    "@1/@1", "@1/@2/@1", "@#0/@1", "@#1",  "@#2/@1", "@",
                                      "@1//x", "/@1",   "@1/",      "",       "@#-1", "@1/@0"};
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        for (std::string& path : quorvane::common::split_text(bytes.substr(nul + 1), "\n")) {
            paths.push_back(std::move(path));
        }
    }

    XmlDocument document;
    document.load(bytes, force_utf8, quote_aware);
    const auto& tree = document.tree();

    // Name paths built from the tree itself reach real elements.
    std::vector<std::string> names;
    const std::string root = tree.name_of(0);
    if (document.child_names(root, names)) {
        for (const std::string& name : names) {
            paths.push_back(root + "/" + name);
        }
    }
    for (const std::string& path : paths) {
        document.text_at(path);
        document.child_count(path);
        std::vector<std::string> children;
        document.child_names(path, children);
        document.attribute_at(path, "k");
        XmlNode node;
        tree.find_node(path, node);
    }
    const std::int32_t count = tree.node_count();
    for (std::int32_t number = -1; number <= count + 1 && number < 64; ++number) {
        XmlNode node;
        tree.get_node(number, node);
        tree.name_of(number);
    }

    // Walk the first child list by removal, then remove by number.
    for (int walked = 0; walked < 64; ++walked) {
        if (document.child_count("@1").value_or(0) == 0) {
            break;
        }
        document.text_at("@1/@1");
        document.remove_at("@1/@1");
    }
    for (std::int32_t number = count; number >= 0 && number > count - 16; --number) {
        document.tree().remove_node(number);
        tree.check_node(number);
    }
    for (const std::string& path : paths) {
        document.remove_at(path);
        document.text_at(path);
    }
    XmlDocument copy = document;
    copy.text_at("@1/@1");
    return 0;
}
