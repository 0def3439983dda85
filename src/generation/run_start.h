// The checks at a run's start that come before its first request and before the list is touched: the
// package's folders take files, and a package file already at the save path is not replaced unasked. Each
// is a step of its own; a front end runs them from RunInputs::start_checks, the folder check first and the
// overwrite question last, so that further questions of the start can go between them.
#pragma once

#include <functional>
#include <string_view>

#include "generation/controller.h"
#include "generation/package_location.h"
#include "generation/run_reporter.h"

namespace quorvane::generation {

// Creates the package folder and writes and removes a probe file in it, then does the same in the
// folder of the package file. The first folder that fails is named in the message box
// "文件夹无法写入：<folder>" (title "提示") and gives FolderNotWritable; Started when both take files.
StartResult check_package_folders(const PackageLocation& location, RunReporter& reporter);

// When a file (not a folder) stands at the save path: `ask` is asked "文件已存在，是否覆盖？" (title "提示")
// and its "否" (false) gives OverwriteDeclined. Started when no file is there or the answer is "是".
StartResult confirm_overwrite(
    std::string_view save_path,
    const std::function<bool(std::string_view question, std::string_view title)>& ask);

}  // namespace quorvane::generation
