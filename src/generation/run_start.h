// The checks at a run's start that come before its first request and before the list is touched: the
// package's folders take files, and a package file already at the save path is not replaced unasked.
// check_run_start runs them in their order for both front ends; a further question of the start (a run to
// continue) belongs between the folder check and the overwrite question.
#pragma once

#include <functional>
#include <string_view>

#include "generation/controller.h"
#include "generation/package_location.h"
#include "generation/run_reporter.h"

namespace quorvane::generation {

// Answers a question of the start (text, title): true for "是".
using StartQuestion = std::function<bool(std::string_view question, std::string_view title)>;

struct FolderCheck {
    StartResult result = StartResult::Started;
    bool made_package_folder = false;  // the package folder was not there before the check
};

// Creates the package folder and writes and removes a probe file in it, then does the same in the
// folder of the package file. The first folder that fails is named in the message box
// "文件夹无法写入：<folder>" (title "提示") and gives FolderNotWritable (a package folder the check made is
// removed again); Started when both take files.
FolderCheck check_package_folders(const PackageLocation& location, RunReporter& reporter);

// When a file (not a folder) stands at the save path: `ask` is asked "文件已存在，是否覆盖？" (title "提示")
// and its "否" (false) gives OverwriteDeclined. Started when no file is there or the answer is "是".
StartResult confirm_overwrite(std::string_view save_path, const StartQuestion& ask);

// The checks of a start in their order: check_package_folders, then confirm_overwrite with
// `ask_overwrite`. A start refused after the folder check leaves no trace: the package folder goes again
// when the check made it and it is still empty.
StartResult check_run_start(std::string_view save_path, const PackageLocation& location,
                            RunReporter& reporter, const StartQuestion& ask_overwrite);

}  // namespace quorvane::generation
