// The window side of a generation run: SurfaceRunReporter shows a run's reports on a window surface (the
// desktop program's, and the tests' headless one), and the controls a run disables and gives back.
#pragma once

#include "generation/run_reporter.h"
#include "itemlist/item_list.h"
#include "itemlist/list_selection.h"
#include "listing/busy_state.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// Log lines go to the log box (kLogBox, 编辑框2), a successful offer's row is selected in the view's
// selection (`selection`: the list view kItemList, 超级列表框1, showing `items`), message boxes are the
// surface's. The close: a written package refreshes the row counter (kCountLabel, 透明标签4) and clicks the
// completion button (kCompletionButton, pms), whose handler opens the completion window; a failed write
// deselects the run's rows. Either way the controls are given back. Progress is not shown here: the desktop
// program's status bar reads the run's counts itself. Reports are carried out on the surface's window
// thread.
class SurfaceRunReporter : public generation::RunReporter {
  public:
    // `surface`, `items` and `selection` must outlive the reporter.
    SurfaceRunReporter(ui::WindowSurface& surface, itemlist::ItemList& items,
                       itemlist::ListSelection& selection)
        : surface_(surface), items_(items), selection_(selection) {}

    void log_line(std::string_view line) override;
    void progress(int processed, int total) override;
    void offer_finished(itemlist::RowKey key, bool success) override;
    void message_box(std::string_view text, std::string_view title) override;
    void run_closed(const generation::GenerationRun& run) override;
    void run_on_report_thread(const std::function<void()>& job) override;
    void queue_on_report_thread(std::function<void()> job) override;

  private:
    ui::WindowSurface& surface_;
    itemlist::ItemList& items_;
    itemlist::ListSelection& selection_;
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
