#include "pattern/page_regex.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <exception>
#include <iterator>

namespace quorvane::pattern {
namespace {

// Engine steps allowed per byte still to be searched, and at least this many per search. A match in a
// real page costs a few steps per byte between the search start and the match end, so legitimate pages
// stay far below the limit, while a pattern that rescans the page from every candidate start (a lazy
// ".*?" whose continuation never appears) is stopped after a few rescans.
constexpr std::int64_t kStepsPerByte = 16;
constexpr std::int64_t kMinimumSteps = 1'000'000;

// A traits type of our own: the engine's matcher instantiated for it belongs to this file alone, so its
// work limit can be set here without touching the library's own instantiations.
struct PageRegexTraits : boost::regex_traits<char> {};

using Regex = boost::basic_regex<char, PageRegexTraits>;
using MatchIterator = boost::regex_iterator<const char*, char, PageRegexTraits>;

// The work limit, in engine steps, of one search over `remaining` bytes.
std::ptrdiff_t work_limit(std::ptrdiff_t remaining) {
    return static_cast<std::ptrdiff_t>(std::max<std::int64_t>(kMinimumSteps, remaining * kStepsPerByte));
}

}  // namespace
}  // namespace quorvane::pattern

// The library's own estimate grows with the square of the pattern's length times the text's length, which
// lets one hostile page hold a search for many seconds; this replaces it for our matcher only.
namespace boost::BOOST_REGEX_DETAIL_NS {
template <>
void perl_matcher<
    const char*, std::allocator<boost::sub_match<const char*>>,
    quorvane::pattern::PageRegexTraits>::estimate_max_state_count(std::random_access_iterator_tag*) {
    max_state_count = quorvane::pattern::work_limit(std::distance(base, last));
}
}  // namespace boost::BOOST_REGEX_DETAIL_NS

namespace quorvane::pattern {

struct PageRegex::Expression {
    Regex regex;
};

PageRegex::PageRegex() = default;
PageRegex::~PageRegex() = default;
PageRegex::PageRegex(PageRegex&&) noexcept = default;
PageRegex& PageRegex::operator=(PageRegex&&) noexcept = default;

bool PageRegex::compile(std::string_view pattern, bool case_sensitive) {
    expression_.reset();
    // mod_s: "." matches CR and LF as well.
    Regex::flag_type flags = boost::regex_constants::perl | boost::regex_constants::mod_s;
    if (!case_sensitive) {
        flags |= boost::regex_constants::icase;
    }
    try {
        // The engine's parser reads one byte past a pattern that ends inside a set with a backslash; a
        // string copy keeps its terminating zero right there.
        const std::string source(pattern);
        auto compiled = std::make_unique<Expression>();
        compiled->regex.assign(source.data(), source.data() + source.size(), flags);
        expression_ = std::move(compiled);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

PageRegex::SearchOutcome PageRegex::search(std::string_view text, std::vector<RegexMatch>& matches) const {
    if (!expression_) {
        return SearchOutcome::NoExpression;
    }
    const char* const begin = text.data();
    const char* const end = text.data() + text.size();
    try {
        const MatchIterator done;
        for (MatchIterator it(begin, end, expression_->regex, boost::match_default); it != done; ++it) {
            const auto& found = *it;
            RegexMatch match;
            match.groups.resize(found.size());
            for (std::size_t n = 0; n < found.size(); ++n) {
                if (found[n].matched) {
                    match.groups[n] = {true, static_cast<std::size_t>(found[n].first - begin),
                                       static_cast<std::size_t>(found[n].length())};
                }
            }
            matches.push_back(std::move(match));
        }
        return SearchOutcome::Complete;
    } catch (const std::exception&) {
        // Too complex or out of memory: what was found so far stands.
        return SearchOutcome::GaveUp;
    }
}

std::vector<RegexMatch> PageRegex::search_all(std::string_view text) const {
    std::vector<RegexMatch> matches;
    search(text, matches);
    return matches;
}

std::string PageRegex::group_text(const RegexMatch& match, std::string_view text, std::int32_t n) {
    if (n < 0 || static_cast<std::size_t>(n) >= match.groups.size()) {
        return {};
    }
    const RegexGroup& group = match.groups[static_cast<std::size_t>(n)];
    if (!group.matched || group.start > text.size()) {
        return {};
    }
    return std::string(text.substr(group.start, group.length));
}

std::string PageRegex::replace_all(std::string_view text, std::string_view replacement) const {
    std::vector<RegexMatch> matches;
    switch (search(text, matches)) {
        case SearchOutcome::NoExpression:
            return {};
        case SearchOutcome::GaveUp:
            // A replace that stopped part-way would lose text or leave it half rewritten: keep it whole.
            return std::string(text);
        case SearchOutcome::Complete:
            break;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (const RegexMatch& match : matches) {
        const RegexGroup& whole = match.groups[0];
        result.append(text, copied, whole.start - copied);
        result.append(replacement);
        copied = whole.start + whole.length;
    }
    result.append(text, copied);
    return result;
}

}  // namespace quorvane::pattern
