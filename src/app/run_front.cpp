#include "app/run_front.h"

namespace quorvane::app {

generation::RunInputs run_inputs(AppState& state, const settings::Settings& settings, std::string save_path) {
    generation::RunInputs inputs;
    inputs.credentials = state.credentials;
    inputs.api_gateway = settings.endpoints.api_gateway;
    inputs.api_timeout_seconds = settings.network.api_timeout_seconds;
    inputs.save_path = std::move(save_path);
    inputs.options = &state.options;
    inputs.busy = &state.busy;
    return inputs;
}

bool toggle_pause(generation::GenerationRun& run) {
    if (run.requests().paused()) {
        run.requests().resume();
    } else {
        run.requests().pause();
    }
    return run.requests().paused();
}

StopOutcome stop_run(generation::GenerationRun& run) {
    if (run.stop()) {
        return {StopResult::Stopped, generation::keep_stopped_run_journal(run)};
    }
    return {run.package_write_begun() ? StopResult::Closing : StopResult::AlreadyClosed, std::nullopt};
}

}  // namespace quorvane::app
