// The generation controller in-process, with its reports carried out on a window thread of its own (as
// the desktop program does): the start checks, the controls of a run, stop with a new run right after it,
// pause, and the completion window.
#include "generation/controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "common/gbk_literal.h"
#include "generation/package_location.h"
#include "itemlist/list_file.h"
#include "itemlist/list_selection.h"
#include "support/headless_surface.h"
#include "support/recording_reporter.h"
#include "support/sim_client.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "support/window_thread_surface.h"
#include "window/generation_handlers.h"
#include "window/surface_reporter.h"

namespace quorvane::generation {
namespace {

using window::SurfaceRunReporter;

using namespace common::literals;
using namespace ui::main_window;
namespace fs = std::filesystem;

// A fixture that drives the controller as the window would. Calls that read or change state or the
// surface go through surface.run, so they execute on the window thread. The run's reports pass
// through reporter, which records them on their way to window_reporter. Members are built in the
// order they are declared, so selection and window_reporter can bind to state, surface and model,
// which come before them.
class Controller : public ::testing::Test {
  protected:
    // Starts a sim with the given flags, copies each credential pair the sim restored into the
    // state, and points the API gateway at the sim's main host. A run started later talks only to
    // this sim.
    void start_sim(const std::vector<std::string>& flags) {
        sim = std::make_unique<testing::SimProcess>(flags);
        ASSERT_TRUE(sim->running());
        for (const auto& pair : testing::restored_credentials(*sim)) {
            state.credentials.push_back({pair.appkey, pair.appsecret});
        }
        settings.endpoints.api_gateway = sim->main_host();
    }
    void TearDown() override {
        // Every run's workers leave before the transport and the surfaces go.
        for (const auto& run : runs) {
            run->wait_closed();
        }
    }
    // Parses the list file text into rows and replaces every row of the list with them. This runs
    // on the test thread, before any run exists.
    void fill_list(const std::string& list_file) {
        state.items.replace_all(itemlist::parse_list_file(list_file));
    }
    // Puts the path under the temp folder and sets it on the window thread. It sets the state's
    // path, the path box, and the folder and base name that derive_location splits from it, so all
    // of them agree when start is called.
    std::string set_save_path(const std::string& name) {
        const std::string path = (folder.path() / name).string();
        surface.run([&] {
            state.save_path = path;
            surface.write_text(kSavePathBox, path);
            const auto location = derive_location(path);
            state.save_folder = location.save_folder;
            state.base_name = location.base_name;
        });
        return path;
    }
    // Starts generation on the window thread. Only on Started does it read state.run, also on the
    // window thread, and keep that run so TearDown can wait for it. Every other result records
    // nothing.
    StartResult start() {
        const StartResult result = surface.run(
            [&] { return window::start_generation(surface, state, reporter, transport, settings); });
        if (result == StartResult::Started) {
            runs.push_back(surface.run([&] { return state.run; }));
        }
        return result;
    }
    // Reads the Disabled flag straight from the headless model, not through the window thread.
    bool enabled(ui::ControlId control) { return !model.read_flag(control, ui::FlagProperty::Disabled); }

    testing::TempDir folder;
    std::unique_ptr<testing::SimProcess> sim;
    transport::Transport transport;
    ui::HeadlessSurface model;
    // Wraps the model. surface.run carries out a closure on the surface's own window thread and
    // hands back the closure's value.
    ui::WindowThreadSurface surface{model};
    app::AppState state;
    itemlist::KeySelection selection{state.items};
    SurfaceRunReporter window_reporter{surface, selection};
    // What the run reported, on its way to the window.
    testing::RecordingReporter reporter{window_reporter};
    settings::Settings settings;
    std::vector<std::shared_ptr<GenerationRun>> runs;
};

TEST_F(Controller, StartChecksTheListAndThePath) {
    start_sim({});
    set_save_path("pack.csv");
    EXPECT_EQ(start(), StartResult::EmptyList);
    std::string rows;
    // Rows 0 and 1 get an empty offer id, and the others get 900000 + i. For example, i = 2 gives
    // "t||900002||1||x\r\n", for 1001 rows in all.
    for (int i = 0; i < 1001; ++i) {
        rows += "t||" + std::string(i < 2 ? "" : std::to_string(900000 + i)) + "||1||x\r\n";
    }
    fill_list(rows);
    // One row over the cap. The start refuses with a message and leaves the list as it was.
    EXPECT_EQ(start(), StartResult::TooManyRows);
    ASSERT_FALSE(model.messages().empty());
    EXPECT_EQ(model.messages().back().text,
              "每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"_gbk);
    EXPECT_EQ(state.items.row_count(), 1001);  // nothing removed
    // Removing the last row leaves exactly 1000 rows, which is the cap.
    state.items.remove_at({1000});
    // The run takes the save path of the state, not the box's text.
    surface.run([&] { state.save_path.clear(); });
    EXPECT_FALSE(model.read_text(kSavePathBox).empty());
    // The state's path is empty while the box still shows text, so the check follows the state.
    EXPECT_EQ(start(), StartResult::NoSavePath);
    EXPECT_EQ(model.messages().back().text, "请检查保存的文件名是否正确！"_gbk);
    set_save_path("pack.csv");
    ASSERT_EQ(start(), StartResult::Started);  // exactly 1000 rows; the two without an id go
    // 1000 rows minus the two without an id gives 998.
    EXPECT_EQ(state.items.row_count(), 998);
    EXPECT_EQ(runs.back()->total(), 998);
    surface.run([&] { window::stop_generation(surface, state); });
    EXPECT_EQ(runs.back()->wait_closed(), RunOutcome::Stopped);
}

TEST_F(Controller, ControlsOfARunAndTheCompletionWindow) {
    start_sim({"--gallery-pictures", "1", "--description-pictures", "0"});
    // The sim's 6 offers plus one row whose address the sim does not serve. That makes 7 in total,
    // with 6 successes and 1 failure on the completion window.
    fill_list(testing::sim_get(*sim, sim->main_host(), "/__list?count=6").body +
              "x||999000000001||1||http://x/\r\n");
    const std::string path = set_save_path("pack.csv");
    ASSERT_EQ(start(), StartResult::Started);
    EXPECT_FALSE(enabled(kStartButton));
    EXPECT_TRUE(enabled(kPauseButton));
    EXPECT_TRUE(enabled(kStopButton));
    for (const ui::ControlId control :
         {kAddButton, kImportButton, kChangeSavePathButton, kItemList, kDeleteButton, kClearButton}) {
        EXPECT_FALSE(enabled(control));
    }
    EXPECT_EQ(runs.back()->wait_closed(), RunOutcome::Written);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(model.window_open(ui::windows::kCompletion));
    EXPECT_EQ(model.read_text(ui::completion::kTotalLabel), "下载总数： 7"_gbk);
    EXPECT_EQ(model.read_text(ui::completion::kSuccessLabel), "成功下载： 6"_gbk);
    EXPECT_EQ(model.read_text(ui::completion::kFailureLabel), "下载失败： 1"_gbk);
    // The six rows that succeeded were marked as they did and are the ones the close removed.
    EXPECT_EQ(reporter.succeeded().size(), 6u);
    EXPECT_EQ(reporter.closes(), 1);
    // Only the failed row, the appended one, is left after the close.
    ASSERT_EQ(state.items.row_count(), 1);
    EXPECT_EQ(state.items.offer_id_at(0), "999000000001");
    for (const ui::ControlId control : {kStartButton, kAddButton, kImportButton, kChangeSavePathButton,
                                        kItemList, kDeleteButton, kClearButton}) {
        EXPECT_TRUE(enabled(control));
    }
    EXPECT_FALSE(enabled(kPauseButton));
    EXPECT_FALSE(enabled(kStopButton));
}

TEST_F(Controller, StopEndsTheRunAndANewRunStartsAtOnce) {
    start_sim({"--latency-ms", "40", "--gallery-pictures", "2", "--description-pictures", "0"});
    const std::string list = testing::sim_get(*sim, sim->main_host(), "/__list?count=30").body;
    fill_list(list);
    const std::string first_path = set_save_path("first.csv");
    ASSERT_EQ(start(), StartResult::Started);
    const auto first = runs.back();
    // Polls until three offers are done, so the stop lands in the middle of the run.
    while (first->processed_count() < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto stop_started = std::chrono::steady_clock::now();
    surface.run([&] { window::stop_generation(surface, state); });
    // With 40 ms of latency per request, the stop still returns in under 50 ms. It does not wait
    // for the workers to leave.
    EXPECT_LT(std::chrono::steady_clock::now() - stop_started, std::chrono::milliseconds(50));
    EXPECT_TRUE(enabled(kStartButton));
    EXPECT_FALSE(enabled(kPauseButton));
    EXPECT_FALSE(enabled(kStopButton));
    EXPECT_FALSE(enabled(kAddButton));  // stays disabled until a run closes
    EXPECT_FALSE(enabled(kDeleteButton));

    // A new run starts while the stopped one unwinds; the stopped one never writes or selects.
    const std::string second_path = set_save_path("second.csv");
    ASSERT_EQ(start(), StartResult::Started);
    const auto second = runs.back();
    // The first run unwinds to Stopped while the second runs. Only the second path gets a file,
    // and all 30 rows go with the second run's close.
    EXPECT_EQ(first->wait_closed(), RunOutcome::Stopped);
    EXPECT_EQ(second->wait_closed(), RunOutcome::Written);
    EXPECT_FALSE(fs::exists(first_path));
    EXPECT_TRUE(fs::exists(second_path));
    EXPECT_EQ(second->success_count(), 30);
    EXPECT_EQ(state.items.row_count(), 0);
    EXPECT_EQ(model.read_text(ui::completion::kTotalLabel), "下载总数： 30"_gbk);
}

// The stop lands on the window thread in the middle of its work, with worker calls queued behind it and
// workers inside requests, stages and picture writes: nothing the run's workers do shows after it.
TEST_F(Controller, NothingOfAStoppedRunTakesEffectAfterTheStop) {
    start_sim({"--latency-ms", "5", "--gallery-pictures", "3", "--description-pictures", "2"});
    fill_list(testing::sim_get(*sim, sim->main_host(), "/__list?count=40").body);
    const std::string path = set_save_path("pack.csv");
    const std::string pictures = package_folder(derive_location(path));
    // Every path under the package's picture folder, found recursively. It is used to compare the
    // files on disk at the stop with those on disk at the end.
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(pictures)) {
            names.insert(entry.path().string());
        }
        return names;
    };
    // What was visible at the moment of the stop: the log text, the rows marked as succeeded, and
    // the picture files.
    struct Trace {
        std::string log;
        std::vector<itemlist::RowKey> marked;
        std::set<std::string> files;
    };
    std::optional<Trace> at_stop;
    int started_offers = 0;
    // Runs on the window thread as each log line takes effect.
    model.on_append_text([&](ui::ControlId, std::string_view text) {
        // Skips every call after the stop, every line without the start-of-offer text, and the
        // first 11 such lines. The stop fires on the 12th offer start.
        if (at_stop || text.find("开始下载 第："_gbk) == std::string_view::npos || ++started_offers < 12) {
            return;
        }
        // The callback is already on the window thread, so the stop and the snapshot happen in one
        // turn, before any queued worker call.
        window::stop_generation(surface, state);
        at_stop = Trace{model.read_text(kLogBox), reporter.succeeded(), files()};
    });
    ASSERT_EQ(start(), StartResult::Started);
    const auto run = runs.back();
    EXPECT_EQ(run->wait_closed(), RunOutcome::Stopped);
    surface.run([] {});  // every call still queued has had its turn
    ASSERT_TRUE(at_stop.has_value());
    EXPECT_EQ(model.read_text(kLogBox), at_stop->log);
    EXPECT_EQ(reporter.succeeded(), at_stop->marked);
    EXPECT_EQ(files(), at_stop->files);
    // No close removed rows, so all 40 remain, no package file is written, and no completion
    // window opens.
    EXPECT_EQ(state.items.row_count(), 40);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(model.window_open(ui::windows::kCompletion));
}

TEST_F(Controller, PauseTogglesTheCaptionAndHoldsTheRun) {
    start_sim({"--latency-ms", "20", "--gallery-pictures", "1", "--description-pictures", "0"});
    fill_list(testing::sim_get(*sim, sim->main_host(), "/__list?count=20").body);
    set_save_path("pack.csv");
    ASSERT_EQ(start(), StartResult::Started);
    const auto run = runs.back();
    surface.run([&] { window::toggle_pause(surface, state); });
    EXPECT_EQ(model.read_text(kPauseButton, ui::TextProperty::Caption), "继续"_gbk);
    // The first wait lets in-flight work settle. The count is then sampled, and the second wait
    // shows that it does not move while the run is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int held = run->processed_count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Held is not ended: the run still reports Running.
    EXPECT_EQ(run->processed_count(), held);
    EXPECT_EQ(run->outcome(), RunOutcome::Running);
    surface.run([&] { window::toggle_pause(surface, state); });
    EXPECT_EQ(model.read_text(kPauseButton, ui::TextProperty::Caption), "暂停"_gbk);
    // After the second toggle the run resumes and finishes all 20 offers.
    EXPECT_EQ(run->wait_closed(), RunOutcome::Written);
    EXPECT_EQ(run->success_count(), 20);
}

}  // namespace
}  // namespace quorvane::generation
