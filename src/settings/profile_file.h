// An INI file read and written the way the Windows profile functions do it: a missing file, section or key
// reads as the empty text; writing a key rewrites only that key's line (or adds it at the end of its
// section, or adds the section at the end of the file) and keeps every other line, comments included.
// Section and key names compare without regard to ASCII case. The file's text is GBK with CR LF lines.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::settings {

// The key's value with blanks around it removed (and one pair of enclosing quotes), or "" when missing.
std::string read_profile_string(std::string_view file_text, std::string_view section, std::string_view key);

// The file text with the key set to the value.
std::string write_profile_string(std::string_view file_text, std::string_view section, std::string_view key,
                                 std::string_view value);

// File-based forms. Reading a file that cannot be read gives "". Writing creates the file (not its
// folder) and returns false when the file cannot be written.
std::string read_profile_file(std::string_view gbk_path, std::string_view section, std::string_view key);
bool write_profile_file(std::string_view gbk_path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace quorvane::settings
