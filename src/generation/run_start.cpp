#include "generation/run_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"

namespace quorvane::generation {

using namespace common::literals;

namespace {

std::string without_trailing_slashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string package_folder_path(const PackageLocation& location) {
    return without_trailing_slashes(package_folder(location));
}

// Removes the folder when it is empty (rmdir never removes anything else).
void remove_if_empty(const std::string& folder) {
    ::rmdir(common::native_path(folder).c_str());
}

}  // namespace

FolderCheck check_package_folders(const PackageLocation& location, RunReporter& reporter) {
    FolderCheck check;
    const std::string folder = package_folder_path(location);
    const std::string file_folder =
        without_trailing_slashes(location.save_folder.empty() ? std::string(".") : location.save_folder);
    struct stat status {};
    check.made_package_folder = ::stat(common::native_path(folder).c_str(), &status) != 0;
    for (const std::string& probed : {folder, file_folder}) {
        if (!common::folder_accepts_files(probed)) {
            if (check.made_package_folder) {
                remove_if_empty(folder);
            }
            reporter.message_box("文件夹无法写入："_gbk + probed, "提示"_gbk);
            check.result = StartResult::FolderNotWritable;
            return check;
        }
    }
    return check;
}

StartResult confirm_overwrite(std::string_view save_path, const StartQuestion& ask) {
    struct stat status {};
    if (::stat(common::native_path(save_path).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return StartResult::Started;
    }
    return ask("文件已存在，是否覆盖？"_gbk, "提示"_gbk) ? StartResult::Started
                                                         : StartResult::OverwriteDeclined;
}

StartResult check_run_start(std::string_view save_path, const PackageLocation& location,
                            RunReporter& reporter, const StartQuestion& ask_overwrite) {
    const FolderCheck folders = check_package_folders(location, reporter);
    if (folders.result != StartResult::Started) {
        return folders.result;
    }
    const StartResult overwrite = confirm_overwrite(save_path, ask_overwrite);
    if (overwrite != StartResult::Started && folders.made_package_folder) {
        remove_if_empty(package_folder_path(location));
    }
    return overwrite;
}

}  // namespace quorvane::generation
