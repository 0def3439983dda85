#include "generation/run_start.h"

#include <sys/stat.h>

#include "common/files.h"
#include "common/gbk_literal.h"

namespace quorvane::generation {

using namespace common::literals;

StartResult check_package_folders(const PackageLocation& location, RunReporter& reporter) {
    std::string folder = package_folder(location);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::string file_folder = location.save_folder.empty() ? std::string(".") : location.save_folder;
    while (file_folder.size() > 1 && file_folder.back() == '/') {
        file_folder.pop_back();
    }
    for (const std::string& probed : {folder, file_folder}) {
        if (!common::folder_accepts_files(probed)) {
            reporter.message_box("文件夹无法写入："_gbk + probed, "提示"_gbk);
            return StartResult::FolderNotWritable;
        }
    }
    return StartResult::Started;
}

StartResult confirm_overwrite(
    std::string_view save_path,
    const std::function<bool(std::string_view question, std::string_view title)>& ask) {
    struct stat status {};
    if (::stat(common::native_path(save_path).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return StartResult::Started;
    }
    return ask("文件已存在，是否覆盖？"_gbk, "提示"_gbk) ? StartResult::Started
                                                         : StartResult::OverwriteDeclined;
}

}  // namespace quorvane::generation
