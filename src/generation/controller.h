// The generation controller: the handlers of 开始 ("生成数据包"), 暂停按钮 and 停止按钮, the five workers
// that turn the item list's rows into package rows and pictures, the close of a run and the completion
// window.
//
// Threads. start_generation, toggle_pause, stop_generation and show_completion are window-thread handlers:
// call them on the thread that serves the surface (QtSurface's GUI thread, or a WindowThreadSurface's
// thread). They never wait for a worker. Workers reach the window only through the surface, whose calls
// the window thread carries out while the worker waits, so the window thread must keep serving the
// surface while a run is going. Each worker wraps the surface in a ui::GuardedSurface checked against
// its run's stop flag, so a call of a stopped run's worker never takes effect, whenever it was made. The
// surface and the transport must outlive every run's workers: before destroying them, wait on
// GenerationRun::wait_closed() of the last run (also of a stopped one).
#pragma once

#include <memory>

#include "app/app_state.h"
#include "generation/generation_run.h"
#include "settings/settings.h"
#include "transport/transport.h"
#include "ui/window_surface.h"

namespace quorvane::generation {

inline constexpr int kMaximumRows = 1000;

enum class StartResult {
    Started,
    EmptyList,      // nothing happened
    NoSavePath,     // 编辑框3 empty: message box "请检查保存的文件名是否正确！"
    TooManyRows,    // more than 1000 rows: the limit message box
    NoCredentials,  // the credential pool is empty (start-up would have ended the program)
};

// Handler of 开始. Checks the list and the save path, removes rows without an offer id, logs the count
// and writes it into 透明标签4, builds the run's snapshot into state.run (replacing the previous run;
// a stopped run's workers may still be unwinding and keep their own), creates the package folder
// (from state.save_folder and state.base_name), starts five workers and sets the controls for a run.
StartResult start_generation(ui::WindowSurface& surface, app::AppState& state,
                             transport::Transport& transport, const settings::Settings& settings);

// Handler of 暂停按钮. Caption "暂停": the run's requests are held (one in flight finishes; held time does
// not count toward its time-out, and workers also wait between stages) and the caption becomes "继续";
// otherwise the run resumes where it was and the caption becomes "暂停".
void toggle_pause(ui::WindowSurface& surface, app::AppState& state);

// Handler of 停止按钮. Stops the current run (its transfers in flight end within 100 ms; once the handler
// has returned no call of its workers takes effect on the window and none of them writes a file: no
// package, no row removed, no completion window), enables 开始 and disables 暂停按钮 and 停止按钮. The
// other controls the run disabled stay disabled. A run whose close has started writing the package is
// not stopped any more: it closes as usual and the handler changes nothing. Returns without waiting for a
// worker (at most for a picture file being written); a new run may start right away.
void stop_generation(ui::WindowSurface& surface, app::AppState& state);

// Handler of the caption-less button pms (clicked by the closing worker): opens the completion window
// 复制完成！ without blocking and writes its labels from the run's counts.
void show_completion(ui::WindowSurface& surface, const GenerationRun& run);

// The body of worker `worker_number` (1 to 5). Started by start_generation; exposed for tests.
void run_worker(std::shared_ptr<GenerationRun> run, int worker_number, ui::WindowSurface& surface,
                transport::Transport& transport);

// The close of a run, on the thread of the worker that finished fifth (`row`: the last row it
// processed): hyperlink pass, package file, removal of the successful rows, completion window, controls.
// A package that cannot be written is logged and shown in a message box, and the rows stay. `surface`
// must be guarded by the run's stop flag (the worker's own). Stops before the package write when the run
// was stopped; from the write on, the close is no longer stopped.
void finish_run(GenerationRun& run, int worker_number, int row, ui::WindowSurface& surface);

}  // namespace quorvane::generation
