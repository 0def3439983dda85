// WindowCollectionReporter: the collection shown in the main window through the window surface: log lines
// in the log box kLogBox, the enabled state of "添加到列表", the page-range window, and window events
// processed while the collection waits. Used on the window thread.
#pragma once

#include "listing/collection_reporter.h"
#include "ui/window_surface.h"

namespace quorvane::window {

class WindowCollectionReporter : public listing::CollectionReporter {
  public:
    explicit WindowCollectionReporter(ui::WindowSurface& surface) : surface_(surface) {}

    void log_line(std::string_view text) override;
    void rows_added(int row_count) override;
    void add_button_enabled(bool enabled) override;
    bool ask_page_range(listing::ListingPlan& plan) override;
    void keep_responsive() override;
    // The surface's own timed wait (the desktop surface runs its event loop for the time).
    void pause(int milliseconds) override;

  private:
    ui::WindowSurface& surface_;
};

}  // namespace quorvane::window
