#include "settings/title_rule.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/gbk_literal.h"

namespace quorvane::settings {

using namespace common::literals;

namespace {

constexpr std::string_view kFullWidthBlank = "\xA1\xA1";

// The byte length of the character starting at `at` (a lead byte takes whatever follows it, as every text
// helper does).
std::size_t character_length(std::string_view text, std::size_t at) {
    return common::is_lead_byte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// Runs of blanks (space, tab, full-width blank) become one space; the ends are trimmed.
std::string collapse_blanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_blank = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = character_length(text, at);
        const std::string_view character = text.substr(at, length);
        at += length;
        if (character == " " || character == "\t" || character == kFullWidthBlank) {
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank) {
            out.push_back(' ');
            pending_blank = false;
        }
        out.append(character);
    }
    return out;
}

// The length of a web or file address written in text at `at` (ASCII up to a blank, a quote or an angle
// bracket), or 0 when none starts there.
std::size_t address_length(std::string_view text, std::size_t at) {
    static constexpr std::string_view kStarts[] = {"http://", "https://", "file://", "ftp://", "www."};
    const bool starts = std::any_of(std::begin(kStarts), std::end(kStarts), [&](std::string_view start) {
        return common::equals_nocase(text.substr(at, start.size()), start);
    });
    if (!starts) {
        return 0;
    }
    std::size_t end = at;
    while (end < text.size()) {
        const auto byte = static_cast<unsigned char>(text[end]);
        if (byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '\'' || byte == '<' || byte == '>') {
            break;
        }
        ++end;
    }
    return end - at;
}

// Calls `piece(bytes, is_text)` for each piece of a run of text between tags, in order: an address is not
// text.
template <typename Piece>
void split_addresses(std::string_view text, Piece&& piece) {
    std::size_t plain_from = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t address = address_length(text, at); address != 0) {
            piece(text.substr(plain_from, at - plain_from), true);
            piece(text.substr(at, address), false);
            at += address;
            plain_from = at;
            continue;
        }
        at += character_length(text, at);
    }
    piece(text.substr(plain_from), true);
}

// The end of the tag or comment starting with "<" at `at` (just past its ">", or the text's end). Quoted
// attribute values may hold ">".
std::size_t markup_end(std::string_view markup, std::size_t at) {
    if (markup.substr(at, 4) == "<!--") {
        const std::size_t close = markup.find("-->", at + 4);
        return close == std::string_view::npos ? markup.size() : close + 3;
    }
    char quote = 0;
    for (std::size_t i = at + 1; i < markup.size(); ++i) {
        const char c = markup[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return markup.size();
}

}  // namespace

BannedWords::BannedWords(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (!word.empty()) {
            removals_.push_back({word, ""});
        }
    }
    // replace_listed lets the first listed match win: longer words first, so "全网最低" goes whole
    // rather than leaving "全网低" after "最".
    std::stable_sort(removals_.begin(), removals_.end(),
                     [](const auto& a, const auto& b) { return a.from.size() > b.from.size(); });
}

std::string BannedWords::remove_from(std::string_view text) const {
    if (removals_.empty() || text.empty()) {
        return std::string(text);
    }
    return common::replace_listed(text, removals_, true);
}

std::vector<BannedWords::Match> BannedWords::find_all(std::string_view text) const {
    std::vector<Match> found;
    if (removals_.empty() || text.empty()) {
        return found;
    }
    std::vector<common::ReplacementMade> made;
    common::replace_listed(text, removals_, true, &made);
    found.reserve(made.size());
    for (const common::ReplacementMade& one : made) {
        found.push_back({one.position, removals_[one.index].from.size()});
    }
    return found;
}

std::string BannedWords::first_in(std::string_view text) const {
    std::vector<common::ReplacementMade> made;
    common::replace_listed(text, removals_, true, &made);
    return made.empty() ? std::string() : removals_[made.front().index].from;
}

std::string cut_at_character(std::string_view text, std::size_t max_bytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + character_length(text, end);
        if (next > max_bytes) {
            break;
        }
        end = next;
    }
    return std::string(text.substr(0, end));
}

std::string apply_title_rule(const TitleRule& rule, const BannedWords& banned, std::string_view title) {
    if (!rule.enabled) {
        return std::string(title);
    }
    std::string text(title);
    for (const common::TextReplacement& replacement : rule.replacements) {
        text = common::replace_all(text, replacement.from, replacement.to);
    }
    text = collapse_blanks(banned.remove_from(text));
    text = rule.prefix + text + rule.suffix;
    if (rule.max_bytes > 0 && text.size() > static_cast<std::size_t>(rule.max_bytes)) {
        text = common::trim_blanks(cut_at_character(text, static_cast<std::size_t>(rule.max_bytes)));
    }
    return text;
}

namespace {

// Calls `piece(bytes, is_text)` for each piece of the markup, in order: tags, comments and addresses are
// not text. "<" and ">" are never the second byte of a GBK character, so a byte search finds only real
// ones.
template <typename Piece>
void split_markup(std::string_view markup, Piece&& piece) {
    for (std::size_t at = 0; at < markup.size();) {
        if (markup[at] == '<') {
            const std::size_t end = markup_end(markup, at);
            piece(markup.substr(at, end - at), false);
            at = end;
            continue;
        }
        const std::size_t end = std::min(markup.find('<', at), markup.size());
        split_addresses(markup.substr(at, end - at), piece);
        at = end;
    }
}

}  // namespace

namespace {

// The banned words found in the markup's text only: every match of one scan over the whole markup that lies
// inside a piece of text. One scan rather than one per piece: a description has hundreds of pieces.
std::vector<BannedWords::Match> matches_in_text(const BannedWords& banned, std::string_view markup) {
    std::vector<BannedWords::Match> found = banned.find_all(markup);
    if (found.empty()) {
        return found;
    }
    std::vector<std::pair<std::size_t, std::size_t>> text_pieces;  // [begin, end) in markup
    split_markup(markup, [&](std::string_view piece, bool is_text) {
        if (is_text && !piece.empty()) {
            const auto begin = static_cast<std::size_t>(piece.data() - markup.data());
            text_pieces.emplace_back(begin, begin + piece.size());
        }
    });
    std::vector<BannedWords::Match> kept;
    std::size_t piece = 0;
    for (const BannedWords::Match& match : found) {
        while (piece < text_pieces.size() && text_pieces[piece].second <= match.position) {
            ++piece;
        }
        if (piece < text_pieces.size() && text_pieces[piece].first <= match.position &&
            match.position + match.length <= text_pieces[piece].second) {
            kept.push_back(match);
        }
    }
    return kept;
}

}  // namespace

std::string remove_banned_from_markup(const BannedWords& banned, std::string_view markup) {
    const std::vector<BannedWords::Match> matches = matches_in_text(banned, markup);
    if (matches.empty()) {
        return std::string(markup);
    }
    std::string out;
    out.reserve(markup.size());
    std::size_t copied = 0;
    for (const BannedWords::Match& match : matches) {
        out.append(markup.substr(copied, match.position - copied));
        copied = match.position + match.length;
    }
    out.append(markup.substr(copied));
    return out;
}

std::string first_banned_in_markup(const BannedWords& banned, std::string_view markup) {
    const std::vector<BannedWords::Match> matches = matches_in_text(banned, markup);
    return matches.empty() ? std::string()
                           : std::string(markup.substr(matches[0].position, matches[0].length));
}

namespace {

// Absolute claims that the shop platform's advertising rules forbid in listings: superlatives, "first"
// and "only" claims, grades of state or world level, and guarantees nobody can give.
constexpr std::string_view kDefaultBannedWords[] = {
    "最",       "最佳",     "最好",     "最优",     "最高",     "最低",     "最低价",     "最大",
    "最强",     "最新",     "最先进",   "最高级",   "最便宜",   "最受欢迎", "最流行",     "最时尚",
    "最舒适",   "最火",     "最畅销",   "最实惠",   "最正宗",   "全网最低", "全网最低价", "全国最低",
    "史上最低", "第一",     "全网第一", "全国第一", "销量第一", "排名第一", "第一品牌",   "NO.1",
    "TOP1",     "唯一",     "独一无二", "首个",     "首选",     "首家",     "首发",       "全网首发",
    "独家",     "顶级",     "顶尖",     "极品",     "极致",     "极佳",     "绝对",       "终极",
    "至尊",     "至臻",     "巅峰",     "无敌",     "王牌",     "冠军",     "之王",       "领导品牌",
    "领袖品牌", "遥遥领先", "史无前例", "前无古人", "国家级",   "国际级",   "世界级",     "全球级",
    "宇宙级",   "国家免检", "特供",     "专供",     "万能",     "永久",     "驰名商标",   "祖传",
    "100%有效", "零风险",   "无副作用"};

}  // namespace

std::vector<std::string> default_banned_words() {
    std::vector<std::string> words;
    for (const std::string_view word : kDefaultBannedWords) {
        words.push_back(common::utf8_to_gbk(word));
    }
    return words;
}

std::string default_banned_words_file() {
    std::string text = "# 违禁词：每行一个，以 # 开头的行是注释。\r\n"_gbk +
                       "# 标题规则打开时，这些词从标题和描述文字中删除；数据包检查也按这份列表查找。\r\n"_gbk;
    for (const std::string& word : default_banned_words()) {
        text += word + "\r\n";
    }
    return text;
}

std::vector<std::string> word_file_entries(std::string_view file_text) {
    std::vector<std::string> entries;
    for (const common::TextLine& line : common::split_lines(file_text)) {
        std::string entry = common::trim_blanks(line.text);
        if (!entry.empty() && entry.front() != '#') {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::string title_rule_summary(const TitleRule& rule) {
    std::string text = "标题规则：替换 "_gbk + std::to_string(rule.replacements.size()) + " 条，违禁词 "_gbk +
                       std::to_string(rule.banned_words.size()) + " 个，"_gbk;
    return text +
           (rule.max_bytes > 0 ? "最长 "_gbk + std::to_string(rule.max_bytes) + " 字节"_gbk : "不截断"_gbk);
}

}  // namespace quorvane::settings
