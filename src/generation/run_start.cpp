#include "generation/run_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"

namespace quorvane::generation {

using namespace common::literals;

namespace {

// Removes the folder when it is empty (rmdir never removes anything else).
void remove_if_empty(const std::string& folder) {
    ::rmdir(common::native_path(folder).c_str());
}

}  // namespace

FolderCheck check_package_folders(const PackageLocation& location, RunReporter& reporter) {
    FolderCheck check;
    const std::string folder = package_folder_path(location);
    const std::string file_folder = common::without_trailing_slashes(
        location.save_folder.empty() ? std::string(".") : location.save_folder);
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

std::string continue_question(const UnfinishedRun& unfinished) {
    return "上次的运行没有完成，已完成 "_gbk + std::to_string(unfinished.offers) +
           " 个宝贝。是否继续上次的运行？"_gbk;
}

StartResult check_run_start(std::string_view save_path, const PackageLocation& location,
                            RunReporter& reporter, const UnfinishedRunChoice& choose,
                            const StartQuestion& ask_overwrite, bool& resume) {
    const FolderCheck folders = check_package_folders(location, reporter);
    if (folders.result != StartResult::Started) {
        return folders.result;
    }
    StartResult overwrite = StartResult::Started;
    resume = false;
    if (const auto unfinished = find_unfinished_run(save_path, location)) {
        overwrite = choose(*unfinished, resume);
    }
    if (overwrite == StartResult::Started && !resume) {
        overwrite = confirm_overwrite(save_path, ask_overwrite);
    }
    if (overwrite != StartResult::Started && folders.made_package_folder) {
        remove_if_empty(package_folder_path(location));
    }
    return overwrite;
}

}  // namespace quorvane::generation
