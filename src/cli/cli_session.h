// One run of the command-line program: the headless window surface, the application state, the settings
// and the transport, brought up by the same start-up steps as the desktop program, without a window.
// Log lines go to standard output and message boxes to standard error, both in UTF-8.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "settings/settings.h"
#include "transport/transport.h"
#include "ui/headless_surface.h"

namespace quorvane::cli {

// Exit codes of the command-line program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoCredentials = 3;

class CliSession {
  public:
    explicit CliSession(std::optional<std::string> home);

    // Run directory, settings, transport, credentials, default save path and options, in start-up order.
    // Returns kExitOk, or the exit code of the step that failed.
    int start();

    // Only the first steps of start(): run directory, settings and transport (with the cookie file), for
    // commands that need no credentials. Returns kExitOk, or the exit code of the step that failed.
    int open();

    // From now on log lines stay in standard output's buffer until flush_log_lines() is called (or a
    // message box is shown, or the program ends) rather than being flushed one by one. Their order on
    // standard output does not change; for a command whose log lines come in batches.
    void batch_log_lines() { flush_each_line_ = false; }
    // Writes out the log lines still in standard output's buffer.
    static void flush_log_lines();
    // Writes the cookie file's unsaved changes now, at the end of the command; a write that fails is
    // reported in one line on standard error (the exit code stays the command's).
    void write_cookie_file();

    ui::HeadlessSurface& surface() { return surface_; }
    app::AppState& state() { return state_; }
    const settings::Settings& settings() const { return settings_; }
    const std::string& run_directory() const { return run_directory_; }
    transport::Transport& transport() { return *transport_; }

  private:
    std::optional<std::string> home_;
    ui::HeadlessSurface surface_;
    app::AppState state_;
    settings::Settings settings_;
    std::string run_directory_;
    std::unique_ptr<transport::Transport> transport_;
    std::atomic<bool> flush_each_line_{true};
};

}  // namespace quorvane::cli
