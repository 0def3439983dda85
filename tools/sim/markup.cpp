/*
 * Copies the text byte by byte into a new string, writing "&", "<", ">" and the double quote as
 * entity references and the apostrophe as "&apos;" or unchanged; every other byte, multi-byte
 * UTF-8 included, passes through untouched.
 */
#include "markup.h"

namespace quorvane::sim {

std::string escape_markup(std::string_view text, bool escape_apostrophe) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += escape_apostrophe ? "&apos;" : "'";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace quorvane::sim
