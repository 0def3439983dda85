// Escaping text for XML and HTML documents.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::sim {

// "&", "<", ">" and the double quote as entity references; the apostrophe too when asked (the open API
// writes "&apos;" in element text).
std::string escape_markup(std::string_view text, bool escape_apostrophe = false);

}  // namespace quorvane::sim
