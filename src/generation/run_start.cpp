/*
 * Runs the checks that come before a generation run's first request. The package folder and the
 * save folder must take files, the package lock must be free, and the journal's place must be
 * empty or hold a regular file. After that an unfinished run may be continued, and an existing
 * file is overwritten only when the user confirms. Each failing check shows a message box through
 * the reporter and returns its StartResult. check_run_start drops the lock, and removes a folder
 * it made, on any refusal.
 */
#include "generation/run_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/run_journal.h"

namespace quorvane::generation {

using namespace common::literals;

namespace {

// Removes the folder when it is empty (rmdir never removes anything else).
void remove_if_empty(const std::string& folder) {
    ::rmdir(common::native_path(folder).c_str());
}

}  // namespace

// The package folder is probed first, so a failure in both names it. The file folder is the save
// folder without trailing slashes, or "." (the working directory) when the save folder is empty.
FolderCheck check_package_folders(const PackageLocation& location, RunReporter& reporter) {
    FolderCheck check;
    const std::string folder = package_folder_path(location);
    const std::string file_folder = common::without_trailing_slashes(
        location.save_folder.empty() ? std::string(".") : location.save_folder);
    struct stat status {};
    // This is taken before the probes, which create the folder. Any failing stat, not only a
    // missing folder, counts as the check having made it, and rmdir later leaves a non-empty
    // folder alone.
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
    // Nothing at the save path, or a folder there, starts without asking. Only something else that
    // stat finds, such as a regular file, leads to the question.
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

StartResult take_package_lock(std::string_view save_path, const PackageLocation& location,
                              RunReporter& reporter, StartDecision& decision) {
    PackageLock::Outcome outcome = PackageLock::Outcome::Failed;
    // The lock is stored in `decision` even when taking it fails; check_run_start resets it on
    // every refused start. Any outcome other than Busy or Held counts as an unwritable folder.
    decision.lock = PackageLock::take(package_folder_path(location), outcome);
    if (outcome == PackageLock::Outcome::Busy) {
        reporter.message_box("该数据包正在被另一个运行使用："_gbk + std::string(save_path), "提示"_gbk);
        return StartResult::PackageBusy;
    }
    if (outcome != PackageLock::Outcome::Held) {
        reporter.message_box("文件夹无法写入："_gbk + package_folder_path(location), "提示"_gbk);
        return StartResult::FolderNotWritable;
    }
    return StartResult::Started;
}

StartResult check_journal_place(std::string_view save_path, const PackageLocation& location,
                                RunReporter& reporter) {
    const std::string journal = journal_path(package_folder_path(location), save_path);
    struct stat status {};
    // lstat does not follow links, so a symbolic link is refused even when it points at a regular
    // file. A missing journal or a regular file passes.
    if (::lstat(common::native_path(journal).c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return StartResult::Started;
    }
    const std::string what = S_ISDIR(status.st_mode)   ? "一个文件夹"_gbk
                             : S_ISLNK(status.st_mode) ? "一个符号链接"_gbk
                                                       : "一个特殊文件"_gbk;
    reporter.message_box("续传记录的位置上是"_gbk + what + "，无法写入续传记录："_gbk + journal, "提示"_gbk);
    return StartResult::JournalNotWritable;
}

StartResult check_run_start(std::string_view save_path, const PackageLocation& location,
                            RunReporter& reporter, const UnfinishedRunChoice& choose,
                            const StartQuestion& ask_overwrite, StartDecision& decision) {
    const FolderCheck folders = check_package_folders(location, reporter);
    if (folders.result != StartResult::Started) {
        return folders.result;
    }
    StartResult overwrite = take_package_lock(save_path, location, reporter, decision);
    if (overwrite == StartResult::Started) {
        overwrite = check_journal_place(save_path, location, reporter);
    }
    // This is cleared before the journal is read, so resume stays false when the start is refused
    // at the lock or the journal place, and when there is no unfinished run.
    decision.resume = false;
    if (overwrite == StartResult::Started) {
        if (const auto unfinished = find_unfinished_run(save_path, location)) {
            overwrite = choose(*unfinished, decision.resume);
        }
    }
    // A continued run skips the overwrite question; a fresh start over an unfinished run's package
    // still asks it.
    if (overwrite == StartResult::Started && !decision.resume) {
        overwrite = confirm_overwrite(save_path, ask_overwrite);
    }
    // Every refusal after the folder check drops the lock before the folder is touched, and
    // removes only a folder this start made and left empty.
    if (overwrite != StartResult::Started) {
        decision.lock.reset();
        if (folders.made_package_folder) {
            remove_if_empty(package_folder_path(location));
        }
    }
    return overwrite;
}

}  // namespace quorvane::generation
