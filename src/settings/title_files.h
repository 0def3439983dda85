// The word files of the title rules in the run directory's options folder: title_replace.txt ("old=>new"
// a line) and banned_words.txt (a word a line), both GBK, "#" starting a comment line. The default list
// of banned words is written to banned_words.txt the first time the rules are used without one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/title_rule.h"

namespace quorvane::settings {

inline constexpr std::string_view kTitleReplaceFile = "title_replace.txt";
inline constexpr std::string_view kBannedWordsFile = "banned_words.txt";

// The folder of the options file (a GBK path text), where the word files are.
std::string options_folder_of(std::string_view options_path);

// Reads both files of `options_folder` (a GBK path text) into the rule's lists. A line of
// title_replace.txt without "=>" or with nothing before it, or a file that is there but cannot be read,
// adds a message to `problems` ("标题规则设置有误：title_replace.txt 第 3 行：..."). A missing
// banned_words.txt is created with the default list (when it cannot be written, the default list is used
// all the same).
void read_title_words(std::string_view options_folder, TitleRule& rule, std::vector<std::string>& problems);

// The banned words a package check uses: banned_words.txt of `options_folder` when it is there, else the
// default list. Never writes.
std::vector<std::string> banned_words_for_check(std::string_view options_folder);

}  // namespace quorvane::settings
