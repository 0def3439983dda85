// The title rules of the settings page's tab "标题规则" (section [TITLE] of options.ini and two word files
// beside it): what a copied title becomes before it goes into the package, and the banned words taken out
// of the description's text. Off by default; a package made with the rules off is byte for byte what it
// would be without them.
//
// With the rules on, a title is: the replacements applied one after the other, in the file's order; the
// banned words removed (ASCII letters without regard to case; where two words start at the same place the
// longer one goes); runs of blanks (space, tab, the full-width blank) made one space and the ends trimmed;
// the prefix and the suffix added; then cut to `max_bytes` bytes of GBK at a character boundary, never
// half a character, and trailing blanks of the cut trimmed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"

namespace quorvane::settings {

// The title field of the package's importer holds 60 bytes of GBK (30 Chinese characters).
inline constexpr int kDefaultTitleBytes = 60;

struct TitleRule {
    bool enabled = false;
    std::string prefix;                  // GBK
    std::string suffix;                  // GBK
    int max_bytes = kDefaultTitleBytes;  // 0: no cut
    // title_replace.txt: "old=>new", in the file's order.
    std::vector<common::TextReplacement> replacements;
    // banned_words.txt, in the file's order.
    std::vector<std::string> banned_words;

    friend bool operator==(const TitleRule& a, const TitleRule& b) {
        auto same = [](const std::vector<common::TextReplacement>& x,
                       const std::vector<common::TextReplacement>& y) {
            return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](auto& l, auto& r) {
                       return l.from == r.from && l.to == r.to;
                   });
        };
        return a.enabled == b.enabled && a.prefix == b.prefix && a.suffix == b.suffix &&
               a.max_bytes == b.max_bytes && same(a.replacements, b.replacements) &&
               a.banned_words == b.banned_words;
    }
};

// The banned words prepared for removal (longest first, empty ones dropped), made once per run.
class BannedWords {
  public:
    BannedWords() = default;
    explicit BannedWords(const std::vector<std::string>& words);
    bool empty() const { return removals_.empty(); }
    // The text with every banned word removed.
    std::string remove_from(std::string_view text) const;
    // The first banned word the text holds (as listed, the longest at the first place), or "".
    std::string first_in(std::string_view text) const;
    // Where remove_from finds banned words, in text order.
    struct Match {
        std::size_t position = 0;
        std::size_t length = 0;
    };
    std::vector<Match> find_all(std::string_view text) const;

  private:
    std::vector<common::TextReplacement> removals_;
};

// The title after the rule (see above). With the rule off, the title as it is.
std::string apply_title_rule(const TitleRule& rule, const BannedWords& banned, std::string_view title);

// The text cut to at most `max_bytes` bytes at a character boundary.
std::string cut_at_character(std::string_view text, std::size_t max_bytes);

// The description markup with the banned words removed from its text only: never inside a tag (its
// name, attributes and their values), a comment, or a web or file address written in the text.
std::string remove_banned_from_markup(const BannedWords& banned, std::string_view markup);

// The first banned word in the markup's text (as remove_banned_from_markup finds them), or "".
std::string first_banned_in_markup(const BannedWords& banned, std::string_view markup);

// The default list of banned words (absolute claims that advertising rules forbid) as the text of a
// banned_words.txt (GBK, CR LF, comment lines first), and as its words.
std::string default_banned_words_file();
std::vector<std::string> default_banned_words();

// The words of a word file's text: one entry a line, blanks around it trimmed, empty lines and lines
// starting with "#" skipped.
std::vector<std::string> word_file_entries(std::string_view file_text);

// The run's one log line about the rule, without its indent and line end: "标题规则：替换 N 条，违禁词
// M 个，最长 60 字节" ("不截断" in place of the last part when max_bytes is 0).
std::string title_rule_summary(const TitleRule& rule);

}  // namespace quorvane::settings
