// JSON text for the program's machine-readable output: a string value written with its quotes and
// escapes. The input is UTF-8; a byte sequence that is not UTF-8 becomes U+FFFD, so the output is always
// valid JSON in valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::common {

// `"` + the escaped text + `"`: quote, backslash and the control characters below U+0020 escaped
// (\n, \r, \t by name, the others as \u00XX); everything else as it is.
std::string json_string(std::string_view utf8);

}  // namespace quorvane::common
