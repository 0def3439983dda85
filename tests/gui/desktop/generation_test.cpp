// Generation from the desktop program's buttons against the sandbox marketplace: a run to the completion
// window with its totals and the failed rows left, pause and resume, stop, and a run that goes on while
// the window is hidden in the tray.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <fstream>

#include "common/encoding.h"
#include "common/files.h"
#include "desktop_fixture.h"
#include "generation/generation_run.h"
#include "generation/package_location.h"
#include "generation/run_journal.h"
#include "gui/qt_text.h"
#include "itemlist/list_file.h"
#include "support/sim_client.h"
#include "ui/control_names.h"

namespace quorvane::gui_test {
namespace {

namespace m = ui::main_window;
using common::gbk_to_utf8;

class GenerationTest : public DesktopTest {
  protected:
    // A started program against a sim of its own; the list holds `offers` of the sim's offers and one
    // offer the sim does not know (it fails).
    std::unique_ptr<gui::DesktopApp> start_with_list(const std::vector<std::string>& sim_flags, int offers) {
        own_sim_ = std::make_unique<testing::SimProcess>(sim_flags);
        EXPECT_TRUE(own_sim_->running());
        write_options({}, own_sim_.get());
        auto app = start_app();
        const std::string list =
            testing::sim_get(*own_sim_, own_sim_->main_host(), "/__list?count=" + std::to_string(offers))
                .body +
            "x||999000000001||1||http://x/\r\n";
        app->state().items.append(itemlist::parse_list_file(list));
        app->surface().write_text(m::kCountLabel, std::to_string(app->state().items.row_count()));
        package_path_ = (home_.path() / "pack.csv").string();
        app->surface().write_text(m::kSavePathBox, package_path_);
        EXPECT_EQ(app->state().save_path, package_path_);
        const auto location = generation::derive_location(package_path_);
        app->state().save_folder = location.save_folder;
        app->state().base_name = location.base_name;
        return app;
    }

    static void click(gui::DesktopApp& app, ui::ControlId button) {
        qobject_cast<QPushButton*>(app.surface().find_control(button))->click();
    }
    static bool enabled(gui::DesktopApp& app, ui::ControlId control) {
        return !app.surface().read_flag(control, ui::FlagProperty::Disabled);
    }
    static bool completion_shown(gui::DesktopApp& app) {
        return app.surface().window_open(ui::windows::kCompletion);
    }

    std::unique_ptr<testing::SimProcess> own_sim_;
    std::string package_path_;
};

TEST_F(GenerationTest, ARunFromTheButtonToTheCompletionWindow) {
    auto app = start_with_list({"--gallery-pictures", "1", "--description-pictures", "0"}, 5);
    click(*app, m::kStartButton);
    ASSERT_TRUE(app->state().run);
    EXPECT_FALSE(enabled(*app, m::kStartButton));
    EXPECT_TRUE(enabled(*app, m::kStopButton));
    EXPECT_TRUE(app->run_progress()->isVisible());
    EXPECT_EQ(app->run_progress()->maximum(), 6);
    ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
    gui::QtSurface& s = app->surface();
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kHeading)), "复制已经完成：");
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kTotalLabel)), "下载总数： 6");
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kSuccessLabel)), "成功下载： 5");
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kFailureLabel)), "下载失败： 1");
    // At the bottom right of the screen's free area, in full.
    QWidget* completion = s.find_window(ui::windows::kCompletion);
    const QRect free_area = completion->screen()->availableGeometry();
    EXPECT_TRUE(free_area.contains(completion->frameGeometry()));
    // Its corner 10 pixels in from the area's, allowing for a title bar that the offscreen screen does
    // not draw.
    EXPECT_GE(completion->frameGeometry().right(), free_area.right() - 10 - 60);
    EXPECT_GE(completion->frameGeometry().bottom(), free_area.bottom() - 10 - 60);
    // The failed row is left; the package was written; the controls are back.
    ASSERT_TRUE(wait_until([&] { return enabled(*app, m::kClearButton) && !enabled(*app, m::kStopButton); }));
    ASSERT_EQ(app->state().items.row_count(), 1);
    EXPECT_EQ(app->state().items.offer_id_at(0), "999000000001");
    // The view shows the one row left, unselected (the marked rows went with the close).
    auto* view = qobject_cast<QTreeView*>(s.find_control(m::kItemList));
    EXPECT_TRUE(wait_until([&] { return view->model()->rowCount() == 1; }));
    EXPECT_TRUE(s.list_selection().selected_keys().empty());
    EXPECT_EQ(s.read_text(m::kCountLabel), "1");
    EXPECT_TRUE(std::filesystem::exists(package_path_));
    EXPECT_FALSE(enabled(*app, m::kPauseButton));
    EXPECT_TRUE(enabled(*app, m::kItemList));
    const QString log = gui::from_gbk(s.read_text(m::kLogBox));
    EXPECT_TRUE(log.contains(QStringLiteral("文件写成功！"))) << log.toStdString();
    EXPECT_TRUE(wait_until([&] { return app->run_progress()->value() == 6; }));
}

// A save path typed into the box (not chosen with "更改") takes the package, its pictures and its journal
// together to the typed place.
TEST_F(GenerationTest, ATypedSavePathTakesPackagePicturesAndJournalTogether) {
    auto app =
        start_with_list({"--latency-ms", "30", "--gallery-pictures", "2", "--description-pictures", "0"}, 4);
    const std::filesystem::path typed_folder = home_.path() / "typed" / "deeper";
    const std::string typed = (typed_folder / "other.csv").string();
    auto* box = qobject_cast<QLineEdit*>(app->surface().find_control(m::kSavePathBox));
    ASSERT_TRUE(box);
    box->selectAll();
    QTest::keyClicks(box, QString::fromStdString(typed));
    ASSERT_EQ(app->state().save_path, typed);
    click(*app, m::kStartButton);
    ASSERT_TRUE(app->state().run);
    EXPECT_TRUE(std::filesystem::exists(typed_folder / "other" / ".other.csv.journal"));
    ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
    ASSERT_TRUE(std::filesystem::exists(typed));
    EXPECT_FALSE(std::filesystem::exists(package_path_));
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "pack"));
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(typed_folder / "other")) {
        pictures += entry.path().extension() == ".tbi" ? 1 : 0;
    }
    EXPECT_EQ(pictures, 8);
    EXPECT_TRUE(
        wait_until([&] { return !std::filesystem::exists(typed_folder / "other" / ".other.csv.journal"); }));
}

TEST_F(GenerationTest, PauseShowsContinueAndResumeFinishesTheRun) {
    auto app =
        start_with_list({"--latency-ms", "60", "--gallery-pictures", "2", "--description-pictures", "0"}, 8);
    gui::QtSurface& s = app->surface();
    click(*app, m::kStartButton);
    click(*app, m::kPauseButton);
    EXPECT_EQ(gbk_to_utf8(s.read_text(m::kPauseButton, ui::TextProperty::Caption)), "继续");
    // Held: no offer is finished while paused (one in flight may still finish first).
    wait_until([] { return false; }, 400);
    const int held = app->state().run->processed_count();
    wait_until([] { return false; }, 500);
    EXPECT_EQ(app->state().run->processed_count(), held);
    EXPECT_FALSE(completion_shown(*app));
    click(*app, m::kPauseButton);
    EXPECT_EQ(gbk_to_utf8(s.read_text(m::kPauseButton, ui::TextProperty::Caption)), "暂停");
    ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kSuccessLabel)), "成功下载： 8");
}

TEST_F(GenerationTest, StopEndsTheRunWithoutAPackage) {
    auto app =
        start_with_list({"--latency-ms", "60", "--gallery-pictures", "2", "--description-pictures", "0"}, 8);
    click(*app, m::kStartButton);
    wait_until([] { return false; }, 200);
    click(*app, m::kStopButton);
    EXPECT_TRUE(enabled(*app, m::kStartButton));
    EXPECT_FALSE(enabled(*app, m::kPauseButton));
    EXPECT_FALSE(enabled(*app, m::kStopButton));
    EXPECT_FALSE(enabled(*app, m::kDeleteButton));  // stays as the run left it
    ASSERT_TRUE(wait_until([&] {
        return app->state().run->wait_closed_for(std::chrono::milliseconds(0)) ==
               generation::RunOutcome::Stopped;
    }));
    // The status bar's progress goes with the run: no count of a stopped run is left behind.
    EXPECT_TRUE(wait_until([&] { return app->run_progress()->isHidden(); }, 1000));
    EXPECT_EQ(app->run_progress()->text(), QString());
    wait_until([] { return false; }, 300);
    EXPECT_FALSE(completion_shown(*app));
    EXPECT_FALSE(std::filesystem::exists(package_path_));
    EXPECT_EQ(app->state().items.row_count(), 9);
}

// Stopping a paused run leaves its caption "继续"; the next run is not paused and shows "暂停", and a click
// of the pause button (kPauseButton) then pauses it (rather than resuming a run that goes).
TEST_F(GenerationTest, ARunAfterAStoppedPausedRunStartsUnpaused) {
    auto app =
        start_with_list({"--latency-ms", "60", "--gallery-pictures", "1", "--description-pictures", "0"}, 6);
    gui::QtSurface& s = app->surface();
    const auto caption = [&] { return gbk_to_utf8(s.read_text(m::kPauseButton, ui::TextProperty::Caption)); };
    click(*app, m::kStartButton);
    click(*app, m::kPauseButton);
    ASSERT_EQ(caption(), "继续");
    const auto first = app->state().run;
    click(*app, m::kStopButton);
    EXPECT_EQ(caption(), "继续");  // the stop leaves the caption as it was
    ASSERT_TRUE(wait_until([&] {
        return first->wait_closed_for(std::chrono::milliseconds(0)) == generation::RunOutcome::Stopped;
    }));

    click(*app, m::kStartButton);
    ASSERT_NE(app->state().run, first);
    EXPECT_EQ(caption(), "暂停");
    EXPECT_FALSE(app->state().run->requests().paused());
    click(*app, m::kPauseButton);
    EXPECT_EQ(caption(), "继续");
    EXPECT_TRUE(app->state().run->requests().paused());
    click(*app, m::kPauseButton);
    EXPECT_EQ(caption(), "暂停");
    ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kSuccessLabel)), "成功下载： 6");
}

TEST_F(GenerationTest, ARunGoesOnWhileTheWindowIsHidden) {
    auto app =
        start_with_list({"--latency-ms", "20", "--gallery-pictures", "1", "--description-pictures", "0"}, 4);
    click(*app, m::kStartButton);
    EXPECT_FALSE(app->main_window()->close());
    EXPECT_FALSE(app->main_window()->isVisible());
    ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
    EXPECT_TRUE(app->surface().find_window(ui::windows::kCompletion)->isVisible());
    EXPECT_FALSE(app->main_window()->isVisible());
    EXPECT_TRUE(std::filesystem::exists(package_path_));
    // The caption-less button opens the completion window again.
    app->surface().close_window(ui::windows::kCompletion);
    app->surface().click(m::kCompletionButton);
    EXPECT_TRUE(completion_shown(*app));
}

TEST_F(GenerationTest, TheCompletionWindowChecksThePackage) {
    auto app = start_with_list({"--gallery-pictures", "2", "--description-pictures", "0"}, 4);
    click(*app, m::kStartButton);
    ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
    gui::QtSurface& s = app->surface();
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kCheckButton, ui::TextProperty::Caption)),
              "检查数据包");
    // A picture of the package goes missing before the check.
    std::filesystem::path removed;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "pack")) {
        removed = entry.path();
        break;
    }
    ASSERT_FALSE(removed.empty());
    std::filesystem::remove(removed);
    click(*app, ui::completion::kCheckButton);
    ASSERT_TRUE(wait_until([&] { return s.window_open(ui::windows::kPackageCheck); }, 10000));
    EXPECT_FALSE(s.read_flag(ui::completion::kCheckButton, ui::FlagProperty::Disabled));
    EXPECT_EQ(gbk_to_utf8(s.read_text(ui::package_check::kSummary)),
              "数据包检查：4 行，1 个问题，0 个多余文件");
    auto* problems = qobject_cast<QPlainTextEdit*>(s.find_control(ui::package_check::kProblems));
    ASSERT_NE(problems, nullptr);
    EXPECT_TRUE(problems->isReadOnly());
    EXPECT_TRUE(problems->toPlainText().contains(QStringLiteral("图片不存在：") +
                                                 QString::fromStdString(removed.string())))
        << problems->toPlainText().toStdString();
    // The text can be selected and copied.
    problems->selectAll();
    problems->copy();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("图片不存在")));
}

// A package file at the save path: the start asks first. "否" leaves everything as it was; "是" runs and
// replaces the file.
TEST_F(GenerationTest, AnExistingPackageIsReplacedOnlyAfterYes) {
    auto app = start_with_list({"--gallery-pictures", "1", "--description-pictures", "0"}, 3);
    std::ofstream(package_path_, std::ios::binary) << "the first run's package";
    answerer_.clear_messages();
    answerer_.queue_question_answer(false);
    click(*app, m::kStartButton);
    ASSERT_EQ(answerer_.messages().size(), 1u);
    const ShownMessage& question = answerer_.messages()[0];
    EXPECT_EQ(question.title, QStringLiteral("提示"));
    EXPECT_EQ(question.text, QStringLiteral("文件已存在，是否覆盖？"));
    EXPECT_TRUE(question.button_texts.contains(QStringLiteral("是")));
    EXPECT_TRUE(question.button_texts.contains(QStringLiteral("否")));
    EXPECT_FALSE(app->state().run);
    EXPECT_TRUE(enabled(*app, m::kStartButton));
    EXPECT_EQ(app->state().items.row_count(), 4);
    EXPECT_EQ(common::read_native_file(package_path_).value_or(""), "the first run's package");
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "pack"));
    EXPECT_EQ(testing::requests_made(*own_sim_), 0u);

    answerer_.queue_question_answer(true);
    click(*app, m::kStartButton);
    ASSERT_TRUE(app->state().run);
    ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
    EXPECT_EQ(app->state().run->outcome(), generation::RunOutcome::Written);
    EXPECT_NE(common::read_native_file(package_path_).value_or(""), "the first run's package");
    EXPECT_EQ(answerer_.messages().size(), 2u);
}

// A save path whose package folder cannot be made (a file stands there): the message box, and no run.
TEST_F(GenerationTest, AFolderThatTakesNoFileStopsTheStart) {
    auto app = start_with_list({"--gallery-pictures", "1", "--description-pictures", "0"}, 3);
    std::ofstream(home_.path() / "pack") << "in the way";
    answerer_.clear_messages();
    click(*app, m::kStartButton);
    ASSERT_EQ(answerer_.messages().size(), 1u);
    EXPECT_EQ(answerer_.messages()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(answerer_.messages()[0].text,
              QStringLiteral("文件夹无法写入：") + QString::fromStdString((home_.path() / "pack").string()));
    EXPECT_FALSE(app->state().run);
    EXPECT_EQ(app->state().items.row_count(), 4);
    EXPECT_EQ(testing::requests_made(*own_sim_), 0u);
}

// A stopped run keeps its journal; the next start asks whether to continue it. "是" takes the journal's
// offers off the list as done (none of them is fetched again), "否" starts afresh (every offer is fetched).
TEST_F(GenerationTest, TheStartAsksWhetherToContinueAStoppedRun) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "是" : "否");
        auto app = start_with_list(
            {"--latency-ms", "40", "--gallery-pictures", "1", "--description-pictures", "0"}, 10);
        gui::QtSurface& s = app->surface();
        click(*app, m::kStartButton);
        ASSERT_TRUE(wait_until([&] { return app->state().run->success_count() >= 3; }, 20000));
        click(*app, m::kStopButton);
        ASSERT_TRUE(wait_until([&] {
            return app->state().run->wait_closed_for(std::chrono::milliseconds(0)) ==
                   generation::RunOutcome::Stopped;
        }));
        EXPECT_TRUE(gui::from_gbk(s.read_text(m::kLogBox)).contains(QStringLiteral("运行已停止：已完成的 ")));
        const std::string journal = (home_.path() / "pack" / ".pack.csv.journal").string();
        const auto summary = generation::read_journal_summary(journal);
        ASSERT_TRUE(summary);
        ASSERT_GE(summary->offers, 3);
        std::vector<std::string> journaled;
        for (const std::string& line : summary->list_rows) {
            journaled.push_back(itemlist::parse_list_file(line).front().offer_id);
        }
        const auto fetches = [&] {
            return testing::sim_get(*own_sim_, own_sim_->main_host(), "/__stats").body;
        };
        const std::string before = fetches();

        answerer_.clear_messages();
        answerer_.queue_question_answer(answer);
        click(*app, m::kStartButton);
        ASSERT_EQ(answerer_.messages().size(), 1u);
        EXPECT_EQ(answerer_.messages()[0].title, QStringLiteral("提示"));
        EXPECT_EQ(answerer_.messages()[0].text,
                  QStringLiteral("上次的运行没有完成，已完成 %1 个宝贝。是否继续上次的运行？")
                      .arg(summary->offers));
        ASSERT_TRUE(wait_until([&] { return completion_shown(*app); }, 60000));
        EXPECT_EQ(gbk_to_utf8(s.read_text(ui::completion::kSuccessLabel)), "成功下载： 10");
        const std::string after = fetches();
        for (const std::string& offer : journaled) {
            EXPECT_EQ(testing::counter(after, offer), testing::counter(before, offer) + (answer ? 0 : 1))
                << offer;
        }
        EXPECT_EQ(app->state().items.row_count(), 1);
        EXPECT_FALSE(std::filesystem::exists(journal));
        const std::string package = *common::read_file(package_path_);
        EXPECT_EQ(std::count(package.begin(), package.end(), '\n'), 3 + 10);
        app.reset();
        std::filesystem::remove_all(home_.path() / "pack");
        std::filesystem::remove(package_path_);
    }
}

}  // namespace
}  // namespace quorvane::gui_test
