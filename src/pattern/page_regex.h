// Page mode of the regular-expression service: Perl-syntax expressions matched directly over GBK bytes.
//
// Used to pull offers and prices out of rendered list pages and to rewrite hyperlinks in descriptions.
// "." matches every byte, CR and LF included. The engine works on bytes, not characters: a double-byte
// character is two bytes to it, and case folding touches only the ASCII letters.
//
// Every search runs under a work limit proportional to the length of the text still to be searched, so
// that a pattern that would backtrack for many seconds on a hostile page gives up quickly instead. Giving up
// is not an error across this interface: the search keeps the matches found before it, and replace_all
// leaves the text as it was. The limit is far above what any match in a legitimate page costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::pattern {

// One group of a match: whether it took part in the match, and where it lies in the searched text.
struct RegexGroup {
    bool matched = false;
    std::size_t start = 0;
    std::size_t length = 0;
};

// One match: groups[0] is the whole match, groups[n] group n of the expression (numbered by opening
// parenthesis). Positions refer to the text the match was found in.
struct RegexMatch {
    std::vector<RegexGroup> groups;
};

class PageRegex {
  public:
    PageRegex();
    ~PageRegex();
    PageRegex(PageRegex&&) noexcept;
    PageRegex& operator=(PageRegex&&) noexcept;
    PageRegex(const PageRegex&) = delete;
    PageRegex& operator=(const PageRegex&) = delete;

    // Compiles the pattern (Perl syntax), replacing any previous expression. With `case_sensitive` false,
    // ASCII letters match regardless of case. False for an invalid pattern, which leaves no expression.
    bool compile(std::string_view pattern, bool case_sensitive = true);

    // All non-overlapping matches, left to right, each search resuming after the end of the previous
    // match. Empty when nothing matches or nothing is compiled; when the engine gives up part-way, the
    // matches found before that point.
    std::vector<RegexMatch> search_all(std::string_view text) const;

    // The text of group `n` of `match` within `text` (the text the match was found in); empty when the
    // group did not take part or does not exist.
    static std::string group_text(const RegexMatch& match, std::string_view text, std::int32_t n);

    // Replaces every match by `replacement`, taken literally ("$" and "\" have no special meaning), and
    // copies the text between and around the matches unchanged. When the engine gives up, the text as it
    // was (nothing replaced); the empty text when nothing is compiled.
    std::string replace_all(std::string_view text, std::string_view replacement) const;

  private:
    enum class SearchOutcome { Complete, GaveUp, NoExpression };
    // Collects the matches into `matches` (those found before the engine gave up, when it did).
    SearchOutcome search(std::string_view text, std::vector<RegexMatch>& matches) const;

    struct Expression;
    std::unique_ptr<Expression> expression_;
};

}  // namespace quorvane::pattern
