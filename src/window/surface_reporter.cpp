/*
 * Connects a generation run to the main window: the reporter overrides forward log lines, message
 * boxes and thread hops to the surface and mirror successes in the list selection, and the free
 * functions flip controls' Disabled flags. A run begins with disable_controls_for_run.
 * enable_controls_after_stop gives back only the start, pause and stop buttons, and run_closed
 * ends with enable_controls_after_close, which enables the rest.
 */
#include "window/surface_reporter.h"

#include <string>

#include "generation/generation_run.h"
#include "window/completion_window.h"

namespace quorvane::window {

using namespace ui::main_window;

namespace {

// The controls a run disables at its start and enables again when it closes (kAddButton too, through the
// busy rule).
constexpr ui::ControlId kRunLockedControls[] = {kImportButton, kChangeSavePathButton, kItemList,
                                                kDeleteButton, kClearButton};

void set_enabled(ui::WindowSurface& surface, ui::ControlId control, bool enabled) {
    // The surface stores Disabled, so the wanted state is inverted.
    surface.write_flag(control, ui::FlagProperty::Disabled, !enabled);
}

}  // namespace

void SurfaceRunReporter::log_line(std::string_view line) {
    surface_.append_text(kLogBox, line);
}

void SurfaceRunReporter::progress(int, int) {}

void SurfaceRunReporter::offer_finished(itemlist::RowKey key, bool success) {
    // Only successes are selected, so a run that does not write can undo exactly its succeeded
    // rows in run_closed.
    if (!success) {
        return;
    }
    selection_.select(key);
}

void SurfaceRunReporter::message_box(std::string_view text, std::string_view title) {
    surface_.message_box(text, title);
}

void SurfaceRunReporter::run_closed(const generation::GenerationRun& run) {
    if (run.outcome() == generation::RunOutcome::Written) {
        show_completion(surface_, run);
        // The handler is optional; calling an empty std::function would throw.
        if (package_written_) {
            package_written_(run);
        }
    } else {
        for (const itemlist::RowKey key : run.succeeded_rows()) {
            selection_.deselect(key);
        }
    }
    // Runs for both outcomes; busy may be null, and then kAddButton is simply enabled.
    enable_controls_after_close(surface_, run.settings().busy);
}

void SurfaceRunReporter::run_on_report_thread(const std::function<void()>& job) {
    surface_.run_on_window_thread(job);
}

void SurfaceRunReporter::queue_on_report_thread(std::function<void()> job) {
    surface_.queue_on_window_thread(std::move(job));
}

void disable_controls_for_run(ui::WindowSurface& surface) {
    set_enabled(surface, kStartButton, false);
    set_enabled(surface, kPauseButton, true);
    set_enabled(surface, kStopButton, true);
    set_enabled(surface, kAddButton, false);
    for (const ui::ControlId control : kRunLockedControls) {
        set_enabled(surface, control, false);
    }
}

void enable_controls_after_stop(ui::WindowSurface& surface) {
    set_enabled(surface, kStartButton, true);
    set_enabled(surface, kPauseButton, false);
    set_enabled(surface, kStopButton, false);
}

void refresh_add_button(ui::WindowSurface& surface, const listing::BusyState& busy) {
    set_enabled(surface, kAddButton, listing::add_button_allowed(busy));
}

void enable_controls_after_close(ui::WindowSurface& surface, listing::BusyState* busy) {
    // Start, pause and stop first, then kAddButton by the busy rule, then the list and its
    // buttons.
    enable_controls_after_stop(surface);
    if (busy != nullptr) {
        refresh_add_button(surface, *busy);
    } else {
        set_enabled(surface, kAddButton, true);
    }
    for (const ui::ControlId control : kRunLockedControls) {
        set_enabled(surface, control, true);
    }
}

}  // namespace quorvane::window
