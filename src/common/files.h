// File-system access for GBK path texts. Paths inside the core are GBK text with "/" separators; they are
// converted to the file system's UTF-8 names only here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::common {

std::filesystem::path native_path(std::string_view gbk_path);
std::string gbk_path_text(const std::filesystem::path& path);

// Reads the whole file into `bytes`. False (and `bytes` untouched) when it cannot be opened or read.
bool read_file(std::string_view gbk_path, std::string& bytes);

// Writes `bytes` to the file, replacing any file of that name. False when the file cannot be created or
// the write fails; no folder is created.
bool write_file(std::string_view gbk_path, std::string_view bytes);

// Replaces the file with `bytes` so that a reader sees either the old file whole or the new one whole: the
// bytes go to a temporary file created exclusively in the same folder (links are not followed), which is
// given `mode`, flushed to disk and then renamed over the target. On any failure the temporary file is
// removed, the old file is left untouched, and the call returns false. No folder is created.
bool write_file_atomically(std::string_view gbk_path, std::string_view bytes, unsigned mode = 0644);

// Creates the folder and any missing parents. An existing folder is no error.
bool make_directories(std::string_view gbk_path);

// Joins a folder and a name with one "/" between them.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace quorvane::common
