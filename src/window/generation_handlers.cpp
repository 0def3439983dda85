#include "window/generation_handlers.h"

#include <string>

#include "app/run_front.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "common/stamps.h"
#include "generation/package_location.h"
#include "generation/run_start.h"
#include "ui/control_names.h"
#include "ui/operation_log.h"
#include "window/surface_reporter.h"

namespace quorvane::window {

using namespace common::literals;
using namespace ui::main_window;
using generation::StartResult;

StartResult start_generation(ui::WindowSurface& surface, app::AppState& state,
                             generation::RunReporter& reporter, transport::Transport& transport,
                             const settings::Settings& settings) {
    // The package, its picture folder and its journal all follow the save path as it is now, however the
    // box got its text (typed, or "更改").
    generation::RunInputs inputs = app::run_inputs(state, settings, state.save_path);
    inputs.start_checks = [&](generation::StartDecision& decision) {
        const auto ask = [&](std::string_view question, std::string_view title) {
            return surface.ask_yes_no(question, title);
        };
        // An unfinished run of the same package: "是" continues it (its offers are not fetched again), "否"
        // replaces its journal and starts afresh; Escape or the close box put the question off: the run does
        // not start and the journal stays.
        const auto choose = [&](const generation::UnfinishedRun& unfinished, bool& continued) {
            if (state.continue_answer) {
                continued = *state.continue_answer;
                state.continue_answer.reset();
                return StartResult::Started;
            }
            switch (surface.ask_yes_no_or_later(generation::continue_question(unfinished), "提示"_gbk)) {
                case ui::WindowSurface::Answer::Yes:
                    continued = true;
                    return StartResult::Started;
                case ui::WindowSurface::Answer::No:
                    continued = false;
                    return StartResult::Started;
                case ui::WindowSurface::Answer::Later:
                    break;
            }
            return StartResult::UnfinishedRunPending;
        };
        return generation::check_run_start(inputs.save_path, inputs.location(), reporter, choose, ask,
                                           decision);
    };
    std::shared_ptr<generation::GenerationRun> run;
    const StartResult result = generation::start_run(inputs, state.items, reporter, transport, run);
    if (result != StartResult::Started) {
        return result;
    }
    state.run = std::move(run);
    // A new run is never paused, whatever the last one was when it was stopped.
    surface.write_text(kPauseButton, "暂停"_gbk, ui::TextProperty::Caption);
    disable_controls_for_run(surface);
    return StartResult::Started;
}

void toggle_pause(ui::WindowSurface& surface, app::AppState& state) {
    // The run holds the pause state; the caption only shows it. Without a run there is nothing to hold.
    const bool paused = state.run && app::toggle_pause(*state.run);
    surface.write_text(kPauseButton, paused ? "继续"_gbk : "暂停"_gbk, ui::TextProperty::Caption);
}

void stop_generation(ui::WindowSurface& surface, app::AppState& state) {
    // A run whose close is writing the package is not stopped any more; the close gives the controls
    // back when it ends (a new run must not start while it still removes rows).
    if (state.run) {
        const app::StopOutcome stop = app::stop_run(*state.run);
        if (stop.result == app::StopResult::Closing) {
            return;
        }
        // The stopped run's journal stays for the next start.
        if (stop.journal_line) {
            surface.append_text(kLogBox, common::log_time_now() + *stop.journal_line);
        }
    }
    // The run is over; the add button (kAddButton) and the list's controls stay disabled until a later run
    // closes.
    state.busy.generation_running = false;
    enable_controls_after_stop(surface);
}

void choose_save_path(ui::WindowSurface& surface, app::AppState& state) {
    const auto chosen = surface.file_dialog(ui::main_window::kSavePathDialog, ui::FileDialogMode::Save);
    if (!chosen) {
        return;
    }
    std::string path = common::path_as_gbk(*chosen).value_or(std::string());
    if (!path.empty() && !common::contains_text(path, ".")) {
        path += ".csv";
    }
    state.save_path = path;
    surface.write_text(ui::main_window::kSavePathBox, path);
    const generation::PackageLocation location = generation::derive_location(path);
    state.save_folder = location.save_folder;
    state.base_name = location.base_name;
    if (location.base_name.empty()) {
        surface.message_box("请检查文件名是否正确！"_gbk, "提示"_gbk);
        state.save_path.clear();
        surface.write_text(ui::main_window::kSavePathBox, "");
    }
}

}  // namespace quorvane::window
