// One run of the command-line program: the application state and what start-up brings up (run
// directory, settings, transport), by the same start-up steps as the desktop program (app::Startup),
// without a window. Log lines go to standard output and messages to standard error, both in UTF-8.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/startup.h"
#include "settings/settings.h"
#include "transport/transport.h"

namespace quorvane::cli {

// Exit codes of the command-line program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoCredentials = 3;

class CliSession {
  public:
    explicit CliSession(std::optional<std::string> home);

    // Run directory, settings, transport, credentials and the default save path, in start-up order.
    // Returns kExitOk, or the exit code of the step that failed (its message is on standard error).
    int start();

    // Only the first steps of start(): run directory, settings and transport (with the cookie file), for
    // commands that need no credentials. Returns kExitOk, or the exit code of the step that failed.
    int open();

    // The options step: state().options from options.ini.
    void load_options() { startup_.load_options(state_); }

    // Writes one log line: the date-time text and `text` (GBK, ending with CR LF), as a UTF-8 line.
    void log_line(std::string_view text);
    // Writes text that already carries its date-time (GBK), as the log box would show it.
    void write_log_text(std::string_view text);
    // A message box: "[TITLE] TEXT" on standard error, after the log lines written before it.
    static void show_message(std::string_view text, std::string_view title);

    // From now on log lines stay in standard output's buffer until flush_log_lines() is called (or a
    // message box is shown, or the program ends) rather than being flushed one by one. Their order on
    // standard output does not change; for a command whose log lines come in batches.
    void batch_log_lines() { flush_each_line_ = false; }
    // Writes out the log lines still in standard output's buffer.
    static void flush_log_lines();
    // Writes the cookie file's unsaved changes now, at the end of the command; a write that fails is
    // reported in one line on standard error (the exit code stays the command's).
    void write_cookie_file();

    // The folder given with --home, as given; nothing without --home.
    const std::optional<std::string>& home_option() const { return home_option_; }

    app::AppState& state() { return state_; }
    const settings::Settings& settings() const { return startup_.settings(); }
    const std::string& run_directory() const { return startup_.run_directory_path(); }
    transport::Transport& transport() { return *startup_.transport(); }
    // The default save path that start() proposed (GBK path text).
    const std::string& save_path() const { return save_path_; }

  private:
    std::optional<std::string> home_option_;
    app::Startup startup_;
    app::AppState state_;
    std::string save_path_;
    std::atomic<bool> flush_each_line_{true};
};

}  // namespace quorvane::cli
