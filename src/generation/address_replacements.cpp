#include "generation/address_replacements.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>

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

// The length of the start of "http://" ("h", "ht", ... "http:/") that the text ends in, byte for byte and
// without regard to case; 0 when it ends in none. (At most one can fit: "h" stands only at the front.)
std::size_t scheme_start_at_end(std::string_view text) {
    for (std::size_t n = 1; n < kScheme.size() && n <= text.size(); ++n) {
        if (equals_folded_bytes(text.substr(text.size() - n), kScheme.substr(0, n))) {
            return n;
        }
    }
    return 0;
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
           common::find_text(address, kScheme, 1, true) == common::npos &&
           scheme_start_at_end(address) == 0 && !ends_in_open_character(address);
}

bool replacement_stands_alone(std::string_view by) {
    if (by.empty()) {
        return true;
    }
    const char first = fold(by.front());
    return !common::contains_text(by, kScheme, true) && scheme_start_at_end(by) == 0 &&
           !ends_in_open_character(by) && kScheme.substr(1).find(first) == std::string_view::npos;
}

// Sorted folded addresses, for the checks of the joins below.
struct SortedAddresses {
    std::vector<std::string> keys;
    std::size_t longest = 0;

    explicit SortedAddresses(std::span<const common::TextReplacement> decisions) {
        for (const auto& decision : decisions) {
            keys.push_back(common::ascii_lower(decision.from));
            longest = std::max(longest, decision.from.size());
        }
        std::sort(keys.begin(), keys.end());
    }

    // True when some address is `stretch` (folded) followed by a non-empty start of `after`, compared
    // without regard to case from the start of `after`, a character start.
    bool continues_into(const std::string& stretch, std::string_view after) const {
        auto lo = std::upper_bound(keys.begin(), keys.end(), stretch);
        auto hi = std::partition_point(lo, keys.end(), [&](const std::string& key) {
            return key.compare(0, stretch.size(), stretch) == 0;
        });
        bool trailing = false;
        for (std::size_t d = 0; lo != hi && d < after.size(); ++d) {
            const char byte = trailing ? after[d] : fold(after[d]);
            trailing = !trailing && common::is_lead_byte(static_cast<unsigned char>(after[d])) &&
                       d + 1 < after.size();
            const std::size_t depth = stretch.size() + d;
            lo = std::partition_point(lo, hi, [&](const std::string& key) {
                return static_cast<unsigned char>(key[depth]) < static_cast<unsigned char>(byte);
            });
            hi = std::partition_point(lo, hi, [&](const std::string& key) { return key[depth] == byte; });
            if (lo != hi && lo->size() == depth + 1) {
                return true;
            }
        }
        return false;
    }
};

// The places where "http://" stands in the text (character starts, without regard to case).
std::vector<std::size_t> scheme_positions(std::string_view text) {
    std::vector<std::size_t> positions;
    std::size_t pos = common::find_text_from_char_start(text, kScheme, 0, true);
    while (pos != common::npos) {
        positions.push_back(pos);
        pos = common::find_text_from_char_start(
            text, kScheme, common::next_char_start(text, pos, pos + kScheme.size()), true);
    }
    return positions;
}

// The decisions without the removals that are skipped: those of an address that folds like one removed
// before.
std::vector<common::TextReplacement> without_repeated_removals(
    const std::vector<common::TextReplacement>& decisions) {
    std::vector<common::TextReplacement> kept;
    std::set<std::string> removed;
    for (const auto& decision : decisions) {
        if (decision.to.empty() && !removed.insert(common::ascii_lower(decision.from)).second) {
            continue;
        }
        kept.push_back(decision);
    }
    return kept;
}

bool stands_alone(const common::TextReplacement& decision) {
    return address_stands_alone(decision.from) && replacement_stands_alone(decision.to);
}

// The decisions (all standing alone) in one scan, when no join lets them meet.
std::optional<std::string> in_one_scan(std::string_view text,
                                       std::span<const common::TextReplacement> decisions) {
    std::vector<common::ReplacementMade> made;
    std::string result = common::replace_listed(text, decisions, true, &made);
    // Every place replaced holds an address, so an "http://" starts there. Made one after another, the
    // decisions could still meet across such a place once it is replaced: what follows it then (in every
    // intermediate text as far as a join can reach, and so in `result`) is compared with what stands before.
    const std::vector<std::size_t> schemes = scheme_positions(text);
    const SortedAddresses addresses(decisions);
    std::ptrdiff_t shift = 0;
    for (const auto& [position, index] : made) {
        const std::string_view after = std::string_view(result).substr(
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(position) + shift));
        shift += static_cast<std::ptrdiff_t>(decisions[index].to.size()) -
                 static_cast<std::ptrdiff_t>(decisions[index].from.size());
        // A removal between "ht" and "tp://..." makes a new address.
        const std::size_t start =
            decisions[index].to.empty() ? scheme_start_at_end(text.substr(0, position)) : 0;
        if (start > 0 &&
            equals_folded_bytes(after.substr(0, kScheme.size() - start), kScheme.substr(start))) {
            return std::nullopt;
        }
        // An address that begins like the text from the "http://" before this place and goes on like the
        // text after the replacement would be found across the join.
        const auto here = std::lower_bound(schemes.begin(), schemes.end(), position);
        if (here != schemes.begin() && position - *(here - 1) < addresses.longest &&
            addresses.continues_into(common::ascii_lower(text.substr(*(here - 1), position - *(here - 1))),
                                     after)) {
            return std::nullopt;
        }
    }
    return result;
}

// The most bytes the text may reach: what it reaches when every replaced place is a piece of the original
// text (each at least as long as the shortest address), and so when no replacement is replaced again.
struct SizeLimit {
    std::size_t bytes = 0;

    SizeLimit(std::size_t text_size, std::span<const common::TextReplacement> decisions) {
        const auto [shortest, longest] = from_and_to_sizes(decisions);
        bytes = text_size + (text_size / shortest + 1) * longest;
    }

    // The shortest non-empty address (at least 1) and the longest replacement.
    static std::pair<std::size_t, std::size_t> from_and_to_sizes(
        std::span<const common::TextReplacement> decisions) {
        std::size_t shortest = 0;
        std::size_t longest = 0;
        for (const auto& decision : decisions) {
            if (!decision.from.empty() && (shortest == 0 || decision.from.size() < shortest)) {
                shortest = decision.from.size();
            }
            longest = std::max(longest, decision.to.size());
        }
        return {std::max<std::size_t>(shortest, 1), longest};
    }

    // True when one scan of these decisions over a text of `size` bytes cannot pass the limit.
    bool holds_one_scan(std::size_t size, std::span<const common::TextReplacement> decisions) const {
        const auto [shortest, longest] = from_and_to_sizes(decisions);
        return size + (size / shortest + 1) * longest <= bytes;
    }
};

// One decision by replace_all, left out when its text would pass the limit.
std::string apply_one(std::string text, const common::TextReplacement& decision, const SizeLimit& limit) {
    const std::size_t places = common::count_text(text, decision.from, true);
    if (decision.to.size() > decision.from.size() &&
        places > (limit.bytes - std::min(limit.bytes, text.size())) /
                     (decision.to.size() - decision.from.size())) {
        return text;
    }
    return common::replace_all(text, decision.from, decision.to, true);
}

// Decisions that all stand alone, made one after another: in one scan where no join lets them meet, else
// in two halves, each applied the same way in turn, down to a single decision (one replace_all). One scan
// is tried only when it cannot pass the size limit.
std::string apply_in_halves(std::string text, std::span<const common::TextReplacement> decisions,
                            const SizeLimit& limit, bool& one_scan) {
    if (limit.holds_one_scan(text.size(), decisions)) {
        if (std::optional<std::string> scanned = in_one_scan(text, decisions)) {
            return std::move(*scanned);
        }
    }
    one_scan = false;
    if (decisions.size() == 1) {
        return apply_one(std::move(text), decisions.front(), limit);
    }
    const std::size_t half = decisions.size() / 2;
    text = apply_in_halves(std::move(text), decisions.first(half), limit, one_scan);
    return apply_in_halves(std::move(text), decisions.subspan(half), limit, one_scan);
}

// The decisions made one after another: each run of decisions that stand alone as above, each other one
// by replace_all.
std::string apply_in_runs(std::string text, std::span<const common::TextReplacement> decisions,
                          bool& one_scan) {
    const SizeLimit limit(text.size(), decisions);
    std::size_t run = 0;
    for (std::size_t i = 0; i <= decisions.size(); ++i) {
        if (i < decisions.size() && stands_alone(decisions[i])) {
            continue;
        }
        if (i > run) {
            text = apply_in_halves(std::move(text), decisions.subspan(run, i - run), limit, one_scan);
        }
        if (i < decisions.size()) {
            one_scan = false;
            text = apply_one(std::move(text), decisions[i], limit);
        }
        run = i + 1;
    }
    return text;
}

}  // namespace

std::string apply_address_replacements(std::string_view text,
                                       const std::vector<common::TextReplacement>& decisions,
                                       bool* one_scan) {
    bool scanned_once = true;
    std::string result = apply_in_runs(std::string(text), without_repeated_removals(decisions), scanned_once);
    if (one_scan != nullptr) {
        *one_scan = scanned_once;
    }
    return result;
}

}  // namespace quorvane::generation
