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

// Handler of the start button (kStartButton, 开始): generation::start_run with the program's values (the
// save path is state.save_path, which the save path box kSavePathBox, shows) and the checks of the
// start (generation/run_start.h: the package's folders probed, then "文件已存在，是否覆盖？" asked when a
// package file is there; "否" leaves everything as it was), then the count written into the row counter
// (kCountLabel), state.run set (replacing the previous run; a stopped run's workers may still be
// unwinding and keep their own), the caption of the pause button (kPauseButton) set to "暂停" (a
// new run is not paused) and the controls set for a run.
generation::StartResult start_generation(ui::WindowSurface& surface, app::AppState& state,
                                         generation::RunReporter& reporter, transport::Transport& transport,
                                         const settings::Settings& settings);

// Handler of the pause button (kPauseButton): pauses the current run when it goes, resumes it when
// it is paused. Paused, the run's requests are held (one in flight finishes; held time does not count toward
// its time-out, and workers also wait between stages). The caption shows the run's state: "继续" while
// paused, else "暂停".
void toggle_pause(ui::WindowSurface& surface, app::AppState& state);

// Handler of the stop button (kStopButton). Stops the current run (its transfers in flight end
// within 100 ms; once the handler has returned no report of its workers takes effect and none of them writes
// a file: no package, no row removed, no completion window), enables kStartButton and disables kPauseButton
// and kStopButton. The other controls the run disabled stay disabled. A run whose close has started writing
// the package is not stopped any more: it closes as usual and the handler changes nothing. Returns without
// waiting for a worker (at most for a picture file being written); a new run may start right away.
void stop_generation(ui::WindowSurface& surface, app::AppState& state);

// The save path's "更改" button (kChangeSavePathButton), on the window thread. Shows the save
// dialog (kSavePathDialog); a cancelled dialog changes nothing. The chosen path becomes
// state.save_path and goes into the save path box (kSavePathBox), with ".csv" appended when it
// holds no "." at all, and the package location (state.save_folder, state.base_name) is derived from it.
// When the base name comes out empty (a file name starting with ".", or a "." only in a folder name, as in
// "out.d/pack"), the message box "请检查文件名是否正确！" (title "提示") is shown and the save path and
// kSavePathBox emptied. A path whose
// name GBK cannot hold is treated the same way. A running run is never affected: it keeps its own copy of the
// location.
void choose_save_path(ui::WindowSurface& surface, app::AppState& state);

}  // namespace quorvane::window
