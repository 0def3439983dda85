// Where a package goes: the save path (the program's AppState::save_path, shown by the save path box
// kSavePathBox), the folder it names and the base name of its file. The pictures go into the
// package folder, `save_folder` immediately followed by `base_name`.
#pragma once

#include <string>
#include <string_view>

#include "common/files.h"

namespace quorvane::generation {

struct PackageLocation {
    std::string save_folder;  // the save path up to and including its last "/"
    std::string base_name;    // the file name before its first "."; empty when it has none or starts with one
};

PackageLocation derive_location(std::string_view save_path);

// `save_folder` followed by `base_name`, without a separator.
inline std::string package_folder(const PackageLocation& location) {
    return location.save_folder + location.base_name;
}

// The package folder as a path to create or open: package_folder() without trailing "/" (an empty base
// name leaves the save folder itself, which ends in one).
inline std::string package_folder_path(const PackageLocation& location) {
    return common::without_trailing_slashes(package_folder(location));
}

}  // namespace quorvane::generation
