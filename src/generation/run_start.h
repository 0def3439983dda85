// The checks at a run's start that come before its first request and before the list is touched: the
// package's folders take files, and a package file already at the save path is not replaced unasked.
// check_run_start runs them in their order for both front ends: the folder check, the package's lock, the
// journal's place, then what to do with an unfinished run's journal, then the overwrite question.
#pragma once

#include <functional>
#include <string>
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

// What the front end makes of an unfinished run's journal (find_unfinished_run): sets `resume` (true: the
// run is continued) and gives Started, or refuses the start with another result.
using UnfinishedRunChoice = std::function<StartResult(const UnfinishedRun& unfinished, bool& resume)>;

// The question the desktop program asks about an unfinished run (title "提示", 是: continue it).
std::string continue_question(const UnfinishedRun& unfinished);

// Takes the lock of the package (package_lock.h) into `decision`: another run holding it gives the message
// box "该数据包正在被另一个运行使用：" + save path (title "提示") and PackageBusy; a package folder that
// cannot be opened gives FolderNotWritable with its message box.
StartResult take_package_lock(std::string_view save_path, const PackageLocation& location,
                              RunReporter& reporter, StartDecision& decision);

// The journal's place must hold a journal or nothing: a folder, a symbolic link or another special file
// there gives a message box saying which and naming the path, and JournalNotWritable.
StartResult check_journal_place(std::string_view save_path, const PackageLocation& location,
                                RunReporter& reporter);

// The checks of a start in their order: check_package_folders; take_package_lock (a run holds its package
// from here on); check_journal_place; then, when an unfinished run of the same package left its journal,
// `choose` (which sets decision.resume); then, unless the run is continued (it writes over its own
// unfinished package without asking), confirm_overwrite with `ask_overwrite`. A start refused after the
// folder check leaves no trace: the lock goes, and the package folder goes again when the check made it
// and it is still empty.
StartResult check_run_start(std::string_view save_path, const PackageLocation& location,
                            RunReporter& reporter, const UnfinishedRunChoice& choose,
                            const StartQuestion& ask_overwrite, StartDecision& decision);

}  // namespace quorvane::generation
