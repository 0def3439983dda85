#include "cli/cli_session.h"

#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_text.h"
#include "settings/options_page.h"

namespace quorvane::cli {

CliSession::CliSession(std::optional<std::string> home) : home_(std::move(home)) {
    surface_.on_append_text([this](ui::ControlId, std::string_view text) {
        // Log lines end with CR LF in the window; on standard output each ends with a plain line feed.
        const std::string utf8 = common::gbk_to_utf8(common::replace_all(text, "\r\n", "\n"));
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        if (flush_each_line_.load(std::memory_order_relaxed)) {
            std::fflush(stdout);
        }
    });
    surface_.on_message_box([](const ui::HeadlessSurface::Message& message) {
        // The log lines before the message come out before it.
        flush_log_lines();
        std::fprintf(stderr, "[%s] %s\n", common::gbk_to_utf8(message.title).c_str(),
                     common::gbk_to_utf8(message.text).c_str());
    });
}

void CliSession::flush_log_lines() {
    std::fflush(stdout);
}

void CliSession::write_cookie_file() {
    if (transport_ && !transport_->cookies().flush()) {
        std::fprintf(stderr, "quorvane-cli: cannot write the cookie file '%s'\n",
                     common::gbk_to_utf8(transport_->cookies().file()).c_str());
    }
}

int CliSession::start() {
    if (const int code = open(); code != kExitOk) {
        return code;
    }
    state_.credentials = app::load_startup_credentials(surface_, *transport_, settings_.endpoints);
    if (state_.credentials.empty()) {
        return kExitNoCredentials;
    }
    app::apply_default_save_path(surface_, run_directory_, state_);
    settings::load_options(surface_, settings::options_file_path(run_directory_), state_.options);
    return kExitOk;
}

int CliSession::open() {
    const app::RunDirectory directory = app::resolve_run_directory(home_);
    switch (directory.status) {
        case app::RunDirectoryStatus::NotGbk:
            std::fprintf(
                stderr,
                "quorvane-cli: the run directory '%s' cannot be used: GBK, the program's text "
                "encoding, cannot hold its name, and the default save path lies in it; choose another "
                "folder with --home DIR or QUORVANE_HOME\n",
                directory.native.c_str());
            return kExitUsage;
        case app::RunDirectoryStatus::CannotCreate:
            std::fprintf(stderr, "quorvane-cli: cannot create the run directory '%s'\n",
                         directory.native.c_str());
            return kExitFailure;
        case app::RunDirectoryStatus::Ready:
            break;
    }
    run_directory_ = directory.path;
    settings_ = app::load_run_settings(run_directory_);

    transport::TransportSettings transport_settings = app::transport_settings_for(run_directory_, settings_);
    // Benchmarks measure what connection reuse saves by switching it off.
    transport_settings.reuse_connections = std::getenv("QUORVANE_NO_CONNECTION_REUSE") == nullptr;
    transport_ = std::make_unique<transport::Transport>(transport_settings);
    return kExitOk;
}

}  // namespace quorvane::cli
