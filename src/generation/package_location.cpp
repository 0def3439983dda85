/*
 * Splits a save path at its last "/". For example, "d:/out/shop.csv.bak" gives save_folder
 * "d:/out/" and base_name "shop", while "d:/out/" gives an empty base name. A path without "/"
 * gives an empty folder.
 */
#include "generation/package_location.h"

#include "common/gbk_text.h"

namespace quorvane::generation {

PackageLocation derive_location(std::string_view save_path) {
    PackageLocation location;
    const std::size_t slash = common::find_last_text(save_path, "/");
    const std::size_t name_start = slash == common::npos ? 0 : slash + 1;
    location.save_folder = std::string(save_path.substr(0, name_start));
    const std::string_view file_name = save_path.substr(name_start);
    const std::size_t dot = common::find_text(file_name, ".");
    if (dot != common::npos) {
        location.base_name = std::string(file_name.substr(0, dot));
    }
    return location;
}

}  // namespace quorvane::generation
