// The window side of a generation run: SurfaceRunReporter shows a run's reports on a window surface (the
// desktop program's, and the tests' headless one), and the controls a run disables and gives back.
#pragma once

#include "generation/run_reporter.h"
#include "itemlist/list_selection.h"
#include "listing/busy_state.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// A run's reports in the window, carried out on the surface's window thread: log lines in the log box
// (kLogBox), a succeeded row selected in the view's selection (the run keeps its successes; the selection
// shows them), message boxes. The close of a written package opens the completion window and tells the
// package-written handler; a failed write deselects the run's rows. Either way the controls are given back.
// Progress is not shown here: the desktop program's status bar reads the run's counts itself.
class SurfaceRunReporter : public generation::RunReporter {
  public:
    // `surface` and `selection` must outlive the reporter.
    SurfaceRunReporter(ui::WindowSurface& surface, itemlist::ListSelection& selection)
        : surface_(surface), selection_(selection) {}

    // Called on the window thread after the completion window opened for a written package.
    void on_package_written(std::function<void(const generation::GenerationRun&)> handler) {
        package_written_ = std::move(handler);
    }

    void log_line(std::string_view line) override;
    void progress(int processed, int total) override;
    void offer_finished(itemlist::RowKey key, bool success) override;
    void message_box(std::string_view text, std::string_view title) override;
    void run_closed(const generation::GenerationRun& run) override;
    void run_on_report_thread(const std::function<void()>& job) override;
    void queue_on_report_thread(std::function<void()> job) override;

  private:
    ui::WindowSurface& surface_;
    itemlist::ListSelection& selection_;
    std::function<void(const generation::GenerationRun&)> package_written_;
};

// The controls while a run goes: kStartButton disabled, kPauseButton and kStopButton enabled, and
// kAddButton ("添加到列表"), the list view kItemList and its buttons (kImportButton, kChangeSavePathButton,
// kDeleteButton, kClearButton) disabled.
void disable_controls_for_run(ui::WindowSurface& surface);
// After a stop: kStartButton enabled, kPauseButton and kStopButton disabled; the rest stays disabled until a
// run closes.
void enable_controls_after_stop(ui::WindowSurface& surface);
// The busy rule (listing::add_button_allowed) applied to "添加到列表" (kAddButton).
void refresh_add_button(ui::WindowSurface& surface, const listing::BusyState& busy);
// After a close: every control a run disabled is enabled again (kAddButton by the busy rule, since a
// collection may be running; `busy` may be null, then it is enabled).
void enable_controls_after_close(ui::WindowSurface& surface, listing::BusyState* busy);

}  // namespace quorvane::window
