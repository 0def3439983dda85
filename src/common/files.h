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

// Creates the folder and any missing parents. An existing folder is no error.
bool make_directories(std::string_view gbk_path);

// Joins a folder and a name with one "/" between them.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace quorvane::common
