#include "pattern/script_regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "common/encoding.h"

namespace quorvane::pattern {
namespace {

// The engine's work limit per search, in its own steps (each some thousands of operations, about a
// millisecond): far above what the description patterns need, short enough that a runaway pattern
// cannot hold a worker.
constexpr int32_t kTimeLimitSteps = 1000;
// How many compiled expressions a matcher keeps for a later create of the same pattern.
constexpr std::size_t kKeptExpressions = 4;

std::string to_gbk(const icu::UnicodeString& text, int32_t start, int32_t end) {
    return common::utf16_to_gbk(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.getBuffer()) + start, static_cast<std::size_t>(end - start)));
}

}  // namespace

struct ScriptRegex::Engine {
    struct Compiled {
        std::string pattern;  // GBK, as given to create
        uint32_t flags = 0;
        std::unique_ptr<icu::RegexPattern> regex;
    };
    // The most recently created last.
    std::vector<Compiled> recent;
    // The current expression (one of `recent`); null after a failed create.
    const icu::RegexPattern* current = nullptr;
};

ScriptRegex::ScriptRegex() = default;
ScriptRegex::~ScriptRegex() = default;
ScriptRegex::ScriptRegex(ScriptRegex&&) noexcept = default;
ScriptRegex& ScriptRegex::operator=(ScriptRegex&&) noexcept = default;

bool ScriptRegex::create(std::string_view pattern, bool ignore_case, bool multiline, bool global) {
    if (!engine_) {
        engine_ = std::make_unique<Engine>();
    }
    engine_->current = nullptr;
    pattern_.clear();
    matches_.clear();
    global_ = global;

    // UNIX_LINES: only LF ends a line, so "." matches CR as the scripting dialect's does.
    uint32_t flags = UREGEX_UNIX_LINES;
    if (ignore_case) {
        flags |= UREGEX_CASE_INSENSITIVE;
    }
    if (multiline) {
        flags |= UREGEX_MULTILINE;
    }
    std::vector<Engine::Compiled>& recent = engine_->recent;
    for (auto kept = recent.begin(); kept != recent.end(); ++kept) {
        if (kept->flags == flags && kept->pattern == pattern) {
            std::rotate(kept, kept + 1, recent.end());
            engine_->current = recent.back().regex.get();
            pattern_ = std::string(pattern);
            return true;
        }
    }
    const std::u16string utf16 = common::gbk_to_utf16(pattern);
    const icu::UnicodeString text(utf16.data(), static_cast<int32_t>(utf16.size()));
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(text, flags, parse_error, status));
    if (U_FAILURE(status) || !compiled) {
        return false;
    }
    if (recent.size() >= kKeptExpressions) {
        recent.erase(recent.begin());
    }
    recent.push_back({std::string(pattern), flags, std::move(compiled)});
    engine_->current = recent.back().regex.get();
    pattern_ = std::string(pattern);
    return true;
}

std::int32_t ScriptRegex::execute(std::string_view text) {
    matches_.clear();
    if (!engine_ || !engine_->current) {
        return 0;
    }
    const std::u16string utf16 = common::gbk_to_utf16(text);
    const icu::UnicodeString subject(false, utf16.data(), static_cast<int32_t>(utf16.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(engine_->current->matcher(subject, status));
    if (U_FAILURE(status) || !matcher) {
        return 0;
    }
    // A pattern that would loop or backtrack without end gives up instead (U_REGEX_TIME_OUT).
    matcher->setTimeLimit(kTimeLimitSteps, status);
    const int32_t group_count = matcher->groupCount();
    // find() moves on past an empty match by itself, so every match is reported once.
    while (matcher->find(status) && U_SUCCESS(status)) {
        KeptMatch kept;
        kept.value = to_gbk(subject, matcher->start(status), matcher->end(status));
        kept.groups.resize(static_cast<std::size_t>(group_count));
        for (int32_t g = 1; g <= group_count; ++g) {
            const int32_t start = matcher->start(g, status);
            if (U_SUCCESS(status) && start >= 0) {
                kept.groups[static_cast<std::size_t>(g - 1)] =
                    to_gbk(subject, start, matcher->end(g, status));
            }
        }
        matches_.push_back(std::move(kept));
        if (!global_) {
            break;
        }
    }
    return match_count();
}

std::string ScriptRegex::submatch(std::int32_t i, std::int32_t j) const {
    if (i < 1 || i > match_count()) {
        return {};
    }
    const KeptMatch& kept = matches_[static_cast<std::size_t>(i - 1)];
    if (j < 1 || static_cast<std::size_t>(j) > kept.groups.size()) {
        return {};
    }
    return kept.groups[static_cast<std::size_t>(j - 1)];
}

std::string ScriptRegex::match_value(std::int32_t i) const {
    if (i < 1 || i > match_count()) {
        return {};
    }
    return matches_[static_cast<std::size_t>(i - 1)].value;
}

std::int32_t ScriptRegex::submatch_count() const {
    return matches_.empty() ? 0 : static_cast<std::int32_t>(matches_.front().groups.size());
}

}  // namespace quorvane::pattern
