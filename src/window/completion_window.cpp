/*
 * Writes a finished run's totals into the completion window's three labels; the window opens
 * without blocking.
 */
#include "window/completion_window.h"

#include "generation/run_totals.h"

namespace quorvane::window {

void show_completion(ui::WindowSurface& surface, const generation::GenerationRun& run) {
    namespace c = ui::completion;
    const auto lines = generation::run_totals_lines(run);
    surface.open_window(ui::windows::kCompletion, false);
    // The three totals lines map by index to the total, success and failure labels.
    surface.write_text(c::kTotalLabel, lines[0]);
    surface.write_text(c::kSuccessLabel, lines[1]);
    surface.write_text(c::kFailureLabel, lines[2]);
}

}  // namespace quorvane::window
