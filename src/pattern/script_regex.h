// Script mode of the regular-expression service: expressions in the scripting dialect ("\u4e00" escapes,
// "." stopping only at LF), matched over the Unicode form of a GBK text.
//
// Used to find picture addresses in descriptions and the Chinese characters in an address. The text is
// converted from GBK on the way in and every result is converted back, so a Chinese character captured by
// a group comes back as its two GBK bytes.
//
// The matcher keeps the matches of the last execute until the next execute or create. A search that the
// engine cannot finish keeps the matches found before it. It also keeps its last few compiled expressions,
// so creating one of them again (a worker alternating between the same patterns, offer after offer) costs
// no compilation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::pattern {

class ScriptRegex {
  public:
    ScriptRegex();
    ~ScriptRegex();
    ScriptRegex(ScriptRegex&&) noexcept;
    ScriptRegex& operator=(ScriptRegex&&) noexcept;
    ScriptRegex(const ScriptRegex&) = delete;
    ScriptRegex& operator=(const ScriptRegex&) = delete;

    // Drops the previous expression and kept matches and compiles `pattern` (GBK). IgnoreCase, Multiline
    // and Global take the three flags. False when the pattern cannot be compiled; execute then finds
    // nothing. A pattern compiled recently with the same IgnoreCase and Multiline is taken as it was.
    bool create(std::string_view pattern, bool ignore_case = true, bool multiline = true, bool global = true);

    // The pattern text of the current expression; empty without one.
    const std::string& pattern() const { return pattern_; }

    // Runs the expression over `text` (GBK): with Global every non-overlapping match from left to right,
    // otherwise the first only. Keeps the matches, replacing the previous ones, and returns their number.
    std::int32_t execute(std::string_view text);

    // The number of matches kept by the last execute (0 after create).
    std::int32_t match_count() const { return static_cast<std::int32_t>(matches_.size()); }

    // The text of group `j` of kept match `i`, both counted from 1. Empty when the group did not take part
    // or either index is out of range.
    std::string submatch(std::int32_t i, std::int32_t j) const;

    // The whole text of kept match `i` (from 1); empty when out of range.
    std::string match_value(std::int32_t i) const;

    // The number of groups of the first kept match; 0 when nothing is kept.
    std::int32_t submatch_count() const;

  private:
    struct KeptMatch {
        std::string value;                // GBK
        std::vector<std::string> groups;  // GBK, index 0 is group 1; empty when the group did not take part
    };

    struct Engine;
    std::unique_ptr<Engine> engine_;
    std::string pattern_;
    bool global_ = true;
    std::vector<KeptMatch> matches_;
};

}  // namespace quorvane::pattern
