// The completion window "复制完成！" (windows::kCompletion), opened when a run's package was written.
#pragma once

#include "generation/generation_run.h"
#include "ui/window_surface.h"

namespace quorvane::window {

// Opens the window without blocking and writes its three labels from the run's counts.
void show_completion(ui::WindowSurface& surface, const generation::GenerationRun& run);

}  // namespace quorvane::window
