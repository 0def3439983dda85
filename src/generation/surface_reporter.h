// The window side of a generation run: SurfaceRunReporter shows a run's reports on a window surface (the
// desktop program's, and the tests' headless one), and the controls a run disables and gives back.
#pragma once

#include "generation/run_reporter.h"
#include "itemlist/item_list.h"
#include "listing/busy_state.h"
#include "ui/window_surface.h"

namespace quorvane::generation {

// Log lines go to the log box 编辑框2, a successful offer's row is selected in the list view 超级列表框1
// (found by its key in `items`, the list the view shows), message boxes are the surface's. The close:
// a written package refreshes the counter 透明标签4 and clicks pms (whose handler opens the completion
// window); a failed write deselects the run's rows. Either way the controls are given back. Progress is
// not shown here: the desktop program's status bar reads the run's counts itself. Reports are carried
// out on the surface's window thread.
class SurfaceRunReporter : public RunReporter {
  public:
    // `surface` and `items` must outlive the reporter.
    SurfaceRunReporter(ui::WindowSurface& surface, itemlist::ItemList& items)
        : surface_(surface), items_(items) {}

    void log_line(std::string_view line) override;
    void progress(int processed, int total) override;
    void offer_finished(itemlist::RowKey key, bool success) override;
    void message_box(std::string_view text, std::string_view title) override;
    void run_closed(const GenerationRun& run) override;
    void run_on_report_thread(const std::function<void()>& job) override;
    void queue_on_report_thread(std::function<void()> job) override;

  private:
    ui::WindowSurface& surface_;
    itemlist::ItemList& items_;
};

// The controls while a run goes: 开始 disabled, 暂停按钮 and 停止按钮 enabled, and "添加到列表", the list
// view and its buttons (添加到列表1, 添加到列表2, 按钮6, 按钮7) disabled.
void disable_controls_for_run(ui::WindowSurface& surface);
// After a stop: 开始 enabled, 暂停按钮 and 停止按钮 disabled; the rest stays disabled until a run closes.
void enable_controls_after_stop(ui::WindowSurface& surface);
// After a close: every control a run disabled is enabled again ("添加到列表" by the busy rule, since a
// collection may be running; `busy` may be null, then it is enabled).
void enable_controls_after_close(ui::WindowSurface& surface, listing::BusyState* busy);

}  // namespace quorvane::generation
