/*
 * Covers the front of a generation run: turning the app state, the settings and a save path into
 * run inputs, toggling a run's pause request, and stopping a run whose package may already be
 * being written.
 */
#include "app/run_front.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::app {
namespace {

// The inputs come from the state and the settings the caller passes, the path as given.
TEST(RunFront, InputsComeFromTheStateTheSettingsAndThePath) {
    // The credentials, gateway and timeout are copied into the inputs, but options and busy are
    // checked by address, so the inputs point into this very state object; the base name "pack" is
    // the save path without its folder and ".csv".
    AppState state;
    state.credentials.push_back({"key", "secret"});
    settings::Settings settings;
    settings.endpoints.api_gateway = "127.0.0.1:9";
    settings.network.api_timeout_seconds = 7;
    const generation::RunInputs inputs = run_inputs(state, settings, "/p/pack.csv");
    EXPECT_EQ(inputs.credentials.size(), 1u);
    EXPECT_EQ(inputs.api_gateway, "127.0.0.1:9");
    EXPECT_EQ(inputs.api_timeout_seconds, 7);
    EXPECT_EQ(inputs.save_path, "/p/pack.csv");
    EXPECT_EQ(inputs.location().base_name, "pack");
    EXPECT_EQ(inputs.options, &state.options);
    EXPECT_EQ(inputs.busy, &state.busy);
    EXPECT_TRUE(inputs.close_removes_journal);
    EXPECT_FALSE(inputs.start_checks);
}

// A run whose settings ask for a total of 1 and keep every other setting at its default.
std::unique_ptr<generation::GenerationRun> run_of_one_offer() {
    generation::GenerationRun::Settings settings;
    settings.total = 1;
    return std::make_unique<generation::GenerationRun>(std::move(settings));
}

TEST(RunFront, PauseTogglesTheRunsRequests) {
    const auto run = run_of_one_offer();
    // toggle_pause returns the state it has just set: paused on the first call, running again on
    // the second.
    EXPECT_TRUE(toggle_pause(*run));
    EXPECT_TRUE(run->requests().paused());
    EXPECT_FALSE(toggle_pause(*run));
    EXPECT_FALSE(run->requests().paused());
}

// A run stops once; a run whose close writes the package is not stopped.
TEST(RunFront, StopSaysWhatBecameOfTheRun) {
    const auto run = run_of_one_offer();
    // The first stop reports Stopped and marks the run; a second stop of the same run reports
    // AlreadyClosed.
    EXPECT_EQ(stop_run(*run).result, StopResult::Stopped);
    EXPECT_TRUE(run->stopped());
    EXPECT_EQ(stop_run(*run).result, StopResult::AlreadyClosed);

    const auto closing = run_of_one_offer();
    // Once begin_package_write has succeeded, stop_run answers Closing, asks for no journal line
    // and leaves the run unstopped.
    ASSERT_TRUE(closing->begin_package_write());
    const StopOutcome outcome = stop_run(*closing);
    EXPECT_EQ(outcome.result, StopResult::Closing);
    EXPECT_FALSE(outcome.journal_line);
    EXPECT_FALSE(closing->stopped());
}

}  // namespace
}  // namespace quorvane::app
