// Any pattern over any text: no exception escapes, every group lies inside the text, and replace_all
// agrees with search_all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pattern/page_regex.h"
#include "pattern/script_regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line is the pattern, the rest the text.
    const std::size_t split = input.find('\n');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view text =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    quorvane::pattern::PageRegex page;
    if (page.compile(pattern, (size & 1) != 0)) {
        const auto matches = page.search_all(text);
        for (const auto& match : matches) {
            for (const auto& group : match.groups) {
                if (group.matched && group.start + group.length > text.size()) {
                    __builtin_trap();
                }
            }
        }
        const std::string replaced = page.replace_all(text, "$1\\");
        if (!replaced.empty() && replaced.size() != text.size() + matches.size() * 3 - [&] {
                std::size_t removed = 0;
                for (const auto& match : matches) {
                    removed += match.groups[0].length;
                }
                return removed;
            }()) {
            __builtin_trap();
        }
    }
    quorvane::pattern::ScriptRegex script;
    if (script.create(pattern)) {
        const std::int32_t count = script.execute(text);
        for (std::int32_t i = 1; i <= count; ++i) {
            script.match_value(i);
            script.submatch(i, 1);
        }
    }
    return 0;
}
