// Source files are UTF-8, the core's texts are GBK. `"文件写成功！"_gbk` converts a UTF-8 literal to its
// GBK bytes once per literal (thread-safe static initialisation) and hands out a reference to the result,
// so the system's own texts can be written readably where they are used.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/encoding.h"

namespace quorvane::common {

template <std::size_t N>
struct FixedUtf8 {
    char bytes[N]{};
    constexpr FixedUtf8(const char (&text)[N]) { std::copy_n(text, N, bytes); }
    constexpr std::string_view view() const { return {bytes, N - 1}; }
};

template <FixedUtf8 Text>
const std::string& gbk_literal() {
    static const std::string converted = utf8_to_gbk(Text.view());
    return converted;
}

namespace literals {
template <FixedUtf8 Text>
const std::string& operator""_gbk() {
    return gbk_literal<Text>();
}
}  // namespace literals

}  // namespace quorvane::common
