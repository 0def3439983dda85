// The front of a generation run that both programs share: a run's inputs from the program's state, its
// settings and the package's path; pause and stop of the current run. The front ends add only what they
// ask the user (the start checks) and how they show the results. Window thread (the desktop program) or the
// command's own thread (the command-line program).
#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "generation/controller.h"
#include "generation/generation_run.h"
#include "settings/settings.h"

namespace quorvane::app {

// The inputs of a run of `save_path` (a GBK path text; the run derives its folders from it): the credential
// pool, the gateway and its time-out, the options and busy flags of `state` (which must outlive the run).
// No start checks.
generation::RunInputs run_inputs(AppState& state, const settings::Settings& settings, std::string save_path);

// Pauses the run when it goes, resumes it when it is paused; true when it is paused afterwards.
bool toggle_pause(generation::GenerationRun& run);

enum class StopResult {
    Stopped,        // stopped now: nothing of it reaches a file or the window any more
    AlreadyClosed,  // already stopped, or closed
    Closing,        // its close is writing the package: it closes as usual
};

struct StopOutcome {
    StopResult result = StopResult::AlreadyClosed;
    // Stopped: the log line saying that the run's journal stays for the next start (nothing, and the
    // journal removed, when it holds no offer).
    std::optional<std::string> journal_line;
};

// Stops the run. Returns without waiting for its workers.
StopOutcome stop_run(generation::GenerationRun& run);

}  // namespace quorvane::app
