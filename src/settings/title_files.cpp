/*
 * Reads the title rule's two word files from the options folder. read_title_words fills the
 * replacement list first and then the banned list, and reports bad lines and unreadable files in
 * `problems`. When banned_words.txt does not exist, it is created with the default list.
 * banned_words_for_check reads the same banned file but never reports a problem and never writes.
 */
#include "settings/title_files.h"

#include <filesystem>

#include "common/files.h"
#include "common/gbk_literal.h"

namespace quorvane::settings {

using namespace common::literals;

namespace {

const std::string& problem_start() {
    return "标题规则设置有误："_gbk;
}

// The file's text; nothing when it is missing. A file that is there but cannot be read is a problem.
std::optional<std::string> read_word_file(const std::string& path, std::string_view name,
                                          std::vector<std::string>& problems) {
    std::optional<std::string> text = common::read_file(path);
    std::error_code error;
    // read_file gives nothing both for a missing file and for an unreadable one, so exists tells
    // them apart. The error_code overload keeps exists from throwing; a failing check counts as
    // missing.
    if (!text && std::filesystem::exists(common::native_path(path), error)) {
        problems.push_back(problem_start() + std::string(name) + " 无法读取"_gbk);
    }
    return text;
}

}  // namespace

std::string options_folder_of(std::string_view options_path) {
    // Only '/' is looked for: "run/options/options.ini" gives "run/options", and "options.ini"
    // gives ".".
    const std::size_t slash = options_path.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view(".")
                                                       : options_path.substr(0, slash));
}

void read_title_words(std::string_view options_folder, TitleRule& rule, std::vector<std::string>& problems) {
    const std::string replace_path = common::join_path(options_folder, kTitleReplaceFile);
    if (const auto text = read_word_file(replace_path, kTitleReplaceFile, problems)) {
        // Blank and comment lines are counted too, so a message names the line as an editor shows
        // it.
        int line_number = 0;
        for (const common::TextLine& line : common::split_lines(*text)) {
            ++line_number;
            const std::string entry = common::trim_blanks(line.text);
            if (entry.empty() || entry.front() == '#') {
                continue;
            }
            const std::size_t arrow = common::find_text(entry, "=>");
            // Both "no arrow" and "=>new" leave `from` empty and take the problem branch.
            const std::string from =
                arrow == common::npos ? std::string() : common::trim_blanks(entry.substr(0, arrow));
            if (from.empty()) {
                problems.push_back(problem_start() + std::string(kTitleReplaceFile) + " 第 "_gbk +
                                   std::to_string(line_number) + " 行："_gbk + entry);
                continue;
            }
            // The part after the arrow may be empty: "old=>" deletes "old".
            rule.replacements.push_back({from, common::trim_blanks(entry.substr(arrow + 2))});
        }
    }
    const std::string banned_path = common::join_path(options_folder, kBannedWordsFile);
    if (const auto text = read_word_file(banned_path, kBannedWordsFile, problems)) {
        // An existing file wins even when all its lines are comments, which leaves the banned list
        // empty.
        rule.banned_words = word_file_entries(*text);
        return;
    }
    std::error_code error;
    // Only a file that is truly absent is created. An existing but unreadable file is never
    // overwritten, and a failed write goes unreported. Either way, the default list is used.
    if (!std::filesystem::exists(common::native_path(banned_path), error)) {
        common::make_directories(options_folder);
        common::write_file_atomically(banned_path, default_banned_words_file());
    }
    rule.banned_words = default_banned_words();
}

std::vector<std::string> banned_words_for_check(std::string_view options_folder) {
    const auto text = common::read_file(common::join_path(options_folder, kBannedWordsFile));
    // A missing or unreadable file falls back to the default list.
    return text ? word_file_entries(*text) : default_banned_words();
}

}  // namespace quorvane::settings
