// The window's handlers of a generation run and of the save path: they join the program's state
// (app::AppState) with the generation subsystem, which knows nothing of it.
#pragma once

#include "app/app_state.h"
#include "generation/controller.h"
#include "generation/run_reporter.h"
#include "settings/settings.h"
#include "transport/transport.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// The start button (kStartButton): a run of state.save_path with the program's values (app::run_inputs) and
// the start checks asked in message boxes (generation/run_start.h; "否" leaves everything as it was). Once
// started: the row count shown, state.run replaced (a stopped run's workers keep their own), the pause
// button's caption "暂停" and the controls set for a run.
generation::StartResult start_generation(ui::WindowSurface& surface, app::AppState& state,
                                         generation::RunReporter& reporter, transport::Transport& transport,
                                         const settings::Settings& settings);

// The pause button (kPauseButton): pauses the current run or resumes it (app::toggle_pause); its caption
// shows the run's state, "继续" while paused, else "暂停".
void toggle_pause(ui::WindowSurface& surface, app::AppState& state);

// The stop button (kStopButton): stops the current run (app::stop_run: within 100 ms, and nothing of it
// reaches the window or a file afterwards), logs that its journal stays, enables kStartButton and disables
// kPauseButton and kStopButton; the other controls stay disabled until a run closes. A run whose close is
// writing the package is not stopped and nothing changes. Waits for no worker.
void stop_generation(ui::WindowSurface& surface, app::AppState& state);

// The save path's "更改" button (kChangeSavePathButton): the save dialog's path (".csv" appended when it
// holds no ".") becomes state.save_path, the box kSavePathBox's text and the package location. A path
// without a base name, or whose name GBK cannot hold, shows "请检查文件名是否正确！" and empties both. A
// cancelled dialog, and a running run, are not affected.
void choose_save_path(ui::WindowSurface& surface, app::AppState& state);

}  // namespace quorvane::window
