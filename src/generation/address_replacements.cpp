#include "generation/address_replacements.h"

#include <algorithm>
#include <optional>
#include <set>

namespace quorvane::generation {

namespace {

constexpr std::string_view kScheme = "http://";

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_folded_bytes(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

// True when the text ends, byte for byte and without regard to case, in "h", "ht", ... or "http:/": the
// start of an address that the following text could complete.
bool ends_in_scheme_start(std::string_view text) {
    for (std::size_t n = 1; n < kScheme.size() && n <= text.size(); ++n) {
        if (equals_folded_bytes(text.substr(text.size() - n), kScheme.substr(0, n))) {
            return true;
        }
    }
    return false;
}

// True when the last byte opens a double-byte character that the text does not finish.
bool ends_in_open_character(std::string_view text) {
    std::size_t pos = 0;
    while (pos + 1 < text.size()) {
        pos += common::is_lead_byte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
    }
    return pos + 1 == text.size() && common::is_lead_byte(static_cast<unsigned char>(text[pos]));
}

bool address_stands_alone(std::string_view address) {
    return address.size() >= kScheme.size() &&
           equals_folded_bytes(address.substr(0, kScheme.size()), kScheme) &&
           common::find_text(address, kScheme, 1, true) == common::npos && !ends_in_scheme_start(address) &&
           !ends_in_open_character(address);
}

bool replacement_stands_alone(std::string_view by) {
    if (by.empty()) {
        return true;
    }
    const char first = fold(by.front());
    return !common::contains_text(by, kScheme, true) && !ends_in_scheme_start(by) &&
           !ends_in_open_character(by) && kScheme.substr(1).find(first) == std::string_view::npos;
}

// True when some address is longer than a stretch of the text between one "http://" and the next and
// begins like it: replacing the next one first could make that address appear across the join.
bool address_runs_past_next_scheme(std::string_view text,
                                   const std::vector<common::TextReplacement>& decisions) {
    std::vector<std::string> addresses;
    std::size_t longest = 0;
    for (const auto& decision : decisions) {
        addresses.push_back(common::ascii_lower(decision.from));
        longest = std::max(longest, decision.from.size());
    }
    std::sort(addresses.begin(), addresses.end());
    std::size_t start = common::find_text_from_char_start(text, kScheme, 0, true);
    while (start != common::npos) {
        const std::size_t next = common::find_text_from_char_start(
            text, kScheme, common::next_char_start(text, start, start + kScheme.size()), true);
        if (next == common::npos) {
            break;
        }
        if (next - start < longest) {
            const std::string stretch = common::ascii_lower(text.substr(start, next - start));
            const auto longer = std::upper_bound(addresses.begin(), addresses.end(), stretch);
            if (longer != addresses.end() && longer->compare(0, stretch.size(), stretch) == 0) {
                return true;
            }
        }
        start = next;
    }
    return false;
}

std::string one_after_another(std::string_view text, const std::vector<common::TextReplacement>& decisions) {
    std::string result(text);
    std::set<std::string> removed;
    for (const auto& [address, by] : decisions) {
        if (by.empty() && !removed.insert(common::ascii_lower(address)).second) {
            continue;
        }
        result = common::replace_all(result, address, by, true);
    }
    return result;
}

std::optional<std::string> in_one_scan(std::string_view text,
                                       const std::vector<common::TextReplacement>& decisions) {
    for (const auto& [address, by] : decisions) {
        if (!address_stands_alone(address) || !replacement_stands_alone(by)) {
            return std::nullopt;
        }
    }
    std::vector<common::ReplacementMade> made;
    std::string result = common::replace_listed(text, decisions, true, &made);
    for (const auto& [position, index] : made) {
        if (decisions[index].to.empty() && ends_in_scheme_start(text.substr(0, position))) {
            return std::nullopt;
        }
    }
    if (address_runs_past_next_scheme(text, decisions)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace

std::string apply_address_replacements(std::string_view text,
                                       const std::vector<common::TextReplacement>& decisions,
                                       bool* one_scan) {
    std::optional<std::string> result = in_one_scan(text, decisions);
    if (one_scan != nullptr) {
        *one_scan = result.has_value();
    }
    return result ? std::move(*result) : one_after_another(text, decisions);
}

}  // namespace quorvane::generation
