// Decoding a web page's bytes by the charset it declares, for the engine that parses pages itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::common {

// Decodes `bytes` from the charset named by `label` (as an HTTP header or a meta element names it, in any
// case, blanks around it ignored) to UTF-8. The labels of GBK ("gbk", "gb2312", "x-gbk", "cp936", ...)
// select code page 936 as the rest of the system maps it; "utf-8", "big5", "gb18030", the Latin labels and
// every other charset that ICU knows work too. Bytes that are not valid in the charset become U+FFFD.
// Nothing when the label names no known charset.
std::optional<std::string> decode_to_utf8(std::string_view bytes, std::string_view label);

// The name of the charset `label` selects, the same for every label of one charset ("gb2312" and "GBK"
// give the same name); nothing when the label names no known charset.
std::optional<std::string> charset_identity(std::string_view label);

}  // namespace quorvane::common
