// The checks of a run's start: the package's folders probed, one run per package, the journal's place,
// and the question before an existing package file is replaced.
#include "generation/run_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/run_journal.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
namespace fs = std::filesystem;

// No journal is there in these tests: the choice about an unfinished run is never asked for.
StartResult no_unfinished_run(const UnfinishedRun&, bool&) {
    ADD_FAILURE() << "asked about an unfinished run";
    return StartResult::Started;
}

// An unfinished run's journal comes after the folder check and before the overwrite question: a run that
// is continued writes over its own unfinished package unasked; one started afresh is asked; the choice may
// refuse the start.
TEST(RunStart, AnUnfinishedRunIsChosenBeforeTheOverwriteQuestion) {
    // Sets up a run that was left unfinished: an old package file, its package folder, and a
    // journal holding one entry. The journal path is the package folder (the save path without
    // ".csv") plus "." and the file name and ".journal".
    testing::TempDir root;
    const std::string save_path = root.str() + "/pack.csv";
    ASSERT_TRUE(common::write_file(save_path, "unfinished"));
    ASSERT_TRUE(common::make_directories(root.str() + "/pack"));
    {
        JournalSettings settings;
        settings.package_path = save_path;
        auto journal = RunJournal::create(root.str() + "/pack/.pack.csv.journal", settings);
        ASSERT_TRUE(journal);
        // This single appended entry is why every case below expects the unfinished run to report
        // exactly one offer.
        ASSERT_TRUE(journal->append({"row\r\n", "t||1||||", {}, std::nullopt}));
    }
    // choice is what the unfinished-run callback returns, and resume is what it writes into
    // continued. overwrite_answer answers the overwrite question. expected and overwrite_questions
    // are the results to check.
    struct Case {
        const char* name;
        StartResult choice;
        bool resume;
        bool overwrite_answer;
        StartResult expected;
        int overwrite_questions;
    };
    // Trace of "afresh, kept": the callback returns Started with continued false, so the existing
    // package is asked about. The answer false then gives OverwriteDeclined after one question.
    // Under "refused", UnfinishedRunPending passes straight through and no question is asked.
    const Case cases[] = {
        {"continued", StartResult::Started, true, false, StartResult::Started, 0},
        {"afresh, replaced", StartResult::Started, false, true, StartResult::Started, 1},
        {"afresh, kept", StartResult::Started, false, false, StartResult::OverwriteDeclined, 1},
        {"refused", StartResult::UnfinishedRunPending, false, true, StartResult::UnfinishedRunPending, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingReporter reporter;
        int offers_seen = 0;
        int questions = 0;
        // resume starts as the opposite of the case's value, so the check below proves
        // check_run_start wrote the callback's choice rather than leaving the initial value.
        StartDecision decision{!c.resume, nullptr};
        const StartResult result = check_run_start(
            save_path, derive_location(save_path), reporter,
            [&](const UnfinishedRun& unfinished, bool& continued) {
                offers_seen = unfinished.offers;
                continued = c.resume;
                return c.choice;
            },
            [&](std::string_view, std::string_view) {
                ++questions;
                return c.overwrite_answer;
            },
            decision);
        EXPECT_EQ(result, c.expected);
        // Every case sees the same one offer. This holds only if no earlier case consumes or
        // rewrites the journal.
        EXPECT_EQ(offers_seen, 1);
        EXPECT_EQ(decision.resume, c.resume);
        // A package lock is held only after a successful start. A declined or pending start leaves
        // lock null.
        EXPECT_EQ(decision.lock != nullptr, c.expected == StartResult::Started);
        EXPECT_EQ(questions, c.overwrite_questions);
    }
    // continue_question places the offer count, here 12, between fixed phrases of the question.
    EXPECT_EQ(continue_question(UnfinishedRun{"", 12}),
              "上次的运行没有完成，已完成 12 个宝贝。是否继续上次的运行？"_gbk);
}

// The package folder is the save path without its ".csv". For example, ".../out/blocked.csv" maps
// to ".../out/blocked".
TEST(RunStart, PackageFoldersAreProbed) {
    testing::TempDir root;
    ASSERT_TRUE(common::write_file(root.str() + "/file", "x"));
    ASSERT_TRUE(common::make_directories(root.str() + "/out"));
    // A plain file named "blocked" sits where the third case's package folder must go. Likewise,
    // the plain file "file" cannot hold the fourth case's "file/pack".
    ASSERT_TRUE(common::write_file(root.str() + "/out/blocked", "x"));
    struct Case {
        std::string save_path;
        std::string refused;  // the folder named in the message; empty: the run may start
    };
    const Case cases[] = {
        {root.str() + "/out/pack.csv", ""},
        {root.str() + "/new/deeper/pack.csv", ""},  // created
        {root.str() + "/out/blocked.csv", root.str() + "/out/blocked"},
        {root.str() + "/file/pack.csv", root.str() + "/file/pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save_path);
        testing::RecordingReporter reporter;
        // Each save path is derived on its own, so no case depends on another's folders.
        const StartResult result = check_package_folders(derive_location(c.save_path), reporter).result;
        if (c.refused.empty()) {
            EXPECT_EQ(result, StartResult::Started);
            EXPECT_TRUE(reporter.messages().empty());
            const PackageLocation location = derive_location(c.save_path);
            // A missing folder chain such as "new/deeper/pack" is created in full.
            EXPECT_TRUE(fs::is_directory(package_folder(location)));
            // The probe leaves nothing behind.
            EXPECT_TRUE(fs::is_empty(package_folder(location)));
        } else {
            // A refusal yields FolderNotWritable and exactly one message that ends with the folder
            // that could not be written.
            EXPECT_EQ(result, StartResult::FolderNotWritable);
            ASSERT_EQ(reporter.messages().size(), 1u);
            EXPECT_EQ(reporter.messages()[0].first, "提示"_gbk);
            EXPECT_EQ(reporter.messages()[0].second, "文件夹无法写入："_gbk + c.refused);
        }
    }
}

// confirm_overwrite asks only when a regular package file exists. A missing path and a folder at
// the path both start unasked.
TEST(RunStart, AnExistingPackageIsReplacedOnlyWhenTheAnswerIsYes) {
    testing::TempDir root;
    ASSERT_TRUE(common::write_file(root.str() + "/pack.csv", "old"));
    ASSERT_TRUE(common::make_directories(root.str() + "/folder.csv"));
    struct Case {
        std::string save_path;
        bool answer;
        bool asked;
        StartResult result;
    };
    const Case cases[] = {
        {root.str() + "/none.csv", false, false, StartResult::Started},
        {root.str() + "/folder.csv", false, false, StartResult::Started},  // no package file: the write fails
        {root.str() + "/pack.csv", true, true, StartResult::Started},
        {root.str() + "/pack.csv", false, true, StartResult::OverwriteDeclined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save_path + (c.answer ? " yes" : " no"));
        int asked = 0;
        const StartResult result =
            confirm_overwrite(c.save_path, [&](std::string_view question, std::string_view title) {
                ++asked;
                EXPECT_EQ(question, "文件已存在，是否覆盖？"_gbk);
                EXPECT_EQ(title, "提示"_gbk);
                return c.answer;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
    // Even after a "yes", the old content remains, so confirm_overwrite only asks and never writes
    // the package itself.
    EXPECT_EQ(common::read_file(root.str() + "/pack.csv"), "old");
}

// "否" leaves no trace: a package folder that the probe made goes again; one that was there stays.
TEST(RunStart, ADeclinedStartLeavesTheFoldersAsTheyWere) {
    testing::TempDir root;
    ASSERT_TRUE(common::write_file(root.str() + "/pack.csv", "old"));
    // Each pass starts with no package folder, because the end of the previous pass removes it.
    for (const bool folder_there : {false, true}) {
        SCOPED_TRACE(folder_there ? "package folder there" : "no package folder");
        if (folder_there) {
            ASSERT_TRUE(common::make_directories(root.str() + "/pack"));
        }
        testing::RecordingReporter reporter;
        const std::string save_path = root.str() + "/pack.csv";
        // resume starts true, so the later check shows that a start with no journal sets it to
        // false.
        StartDecision decision{true, nullptr};
        EXPECT_EQ(check_run_start(
                      save_path, derive_location(save_path), reporter, no_unfinished_run,
                      [](std::string_view, std::string_view) { return false; }, decision),
                  StartResult::OverwriteDeclined);
        // On a decline, a package folder that the probe created is removed, while one that already
        // existed is kept.
        EXPECT_EQ(fs::exists(root.path() / "pack"), folder_there);
        // The same decision is reused after the decline. If the decline had kept a lock, this
        // start would give PackageBusy instead of Started.
        EXPECT_EQ(check_run_start(
                      save_path, derive_location(save_path), reporter, no_unfinished_run,
                      [](std::string_view, std::string_view) { return true; }, decision),
                  StartResult::Started);
        EXPECT_FALSE(decision.resume);
        EXPECT_TRUE(fs::is_directory(root.path() / "pack"));
        // Removes the folder so the next pass chooses for itself whether it exists.
        fs::remove_all(root.path() / "pack");
    }
}

// A run holds its package from its start checks on: a second start of the same package is refused with a
// message naming it, until the first lets go.
TEST(RunStart, ASecondRunOfAPackageIsRefusedWhileTheFirstHoldsIt) {
    testing::TempDir root;
    const std::string save_path = root.str() + "/pack.csv";
    const auto yes = [](std::string_view, std::string_view) { return true; };
    testing::RecordingReporter reporter;
    // first keeps its lock for the rest of the test, and that lock is what blocks the second
    // start.
    StartDecision first;
    ASSERT_EQ(check_run_start(save_path, derive_location(save_path), reporter, no_unfinished_run, yes, first),
              StartResult::Started);
    ASSERT_TRUE(first.lock);
    StartDecision second;
    EXPECT_EQ(
        check_run_start(save_path, derive_location(save_path), reporter, no_unfinished_run, yes, second),
        StartResult::PackageBusy);
    // A refused start leaves its lock empty.
    EXPECT_FALSE(second.lock);
    // The first start reported nothing, so the busy refusal is the only message. It names the save
    // path.
    ASSERT_EQ(reporter.messages().size(), 1u);
    EXPECT_EQ(reporter.messages()[0].second, "该数据包正在被另一个运行使用："_gbk + save_path);
    // Releasing the first run's lock frees the package, and the same second decision can then
    // start.
    first.lock.reset();
    EXPECT_EQ(
        check_run_start(save_path, derive_location(save_path), reporter, no_unfinished_run, yes, second),
        StartResult::Started);
}

// The journal's place holds a journal or nothing: a folder or a symbolic link there refuses the start with
// a message that says which.
TEST(RunStart, AJournalPlaceThatIsNoFileIsRefusedWithAMessage) {
    testing::TempDir root;
    const std::string save_path = root.str() + "/pack.csv";
    // This is the same journal place that check_run_start derives from the save path.
    const std::string journal = root.str() + "/pack/.pack.csv.journal";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string said;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(journal); }, "一个文件夹"_gbk},
        {"a link", [&] { fs::create_symlink(root.path() / "elsewhere", journal); }, "一个符号链接"_gbk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The package folder is recreated each case so that make can put its object at the journal
        // place.
        fs::create_directories(root.path() / "pack");
        // The symbolic link points at a target that does not exist.
        c.make();
        testing::RecordingReporter reporter;
        StartDecision decision;
        EXPECT_EQ(check_run_start(
                      save_path, derive_location(save_path), reporter, no_unfinished_run,
                      [](std::string_view, std::string_view) { return true; }, decision),
                  StartResult::JournalNotWritable);
        ASSERT_EQ(reporter.messages().size(), 1u);
        EXPECT_EQ(reporter.messages()[0].second,
                  "续传记录的位置上是"_gbk + c.said + "，无法写入续传记录："_gbk + journal);
        // remove_all deletes the link itself, not its target.
        fs::remove_all(root.path() / "pack");
    }
    // The start never wrote through the link, since its target was never created.
    EXPECT_FALSE(fs::exists(root.path() / "elsewhere"));
}

}  // namespace
}  // namespace quorvane::generation
