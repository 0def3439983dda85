/*
 * Runs one command-line session through app::Startup with no window. open() brings up the run
 * directory, settings and transport, and turns the run directory's status into an exit code.
 * start() calls open() first, then loads the credentials and takes the default save path, so
 * credentials are never loaded without that first step. Log text is converted from GBK to UTF-8 on
 * standard output and flushed line by line until batch_log_lines() clears flush_each_line_.
 * Messages go to standard error only after standard output is flushed, so the two streams keep
 * their order.
 */
#include "cli/cli_session.h"

#include <cstdio>
#include <cstdlib>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "common/stamps.h"

namespace quorvane::cli {

// home is copied into home_option_ before it is moved into startup_: members are initialised in
// declaration order, and home_option_ is declared first.
CliSession::CliSession(std::optional<std::string> home) : home_option_(home), startup_(std::move(home)) {}

void CliSession::log_line(std::string_view text) {
    write_log_text(common::log_time_now() + std::string(text));
}

void CliSession::write_log_text(std::string_view text) {
    // Log lines end with CR LF in the window; on standard output each ends with a plain line feed.
    const std::string utf8 = common::gbk_to_utf8(common::replace_all(text, "\r\n", "\n"));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    if (flush_each_line_.load(std::memory_order_relaxed)) {
        std::fflush(stdout);
    }
}

void CliSession::show_message(std::string_view text, std::string_view title) {
    // The log lines before the message come out before it.
    flush_log_lines();
    std::fprintf(stderr, "[%s] %s\n", common::gbk_to_utf8(title).c_str(), common::gbk_to_utf8(text).c_str());
}

void CliSession::flush_log_lines() {
    std::fflush(stdout);
}

void CliSession::write_cookie_file() {
    transport::Transport* transport = startup_.transport();
    // A null transport writes nothing. A failed flush is only reported, since this method returns
    // nothing to change the exit code.
    if (transport != nullptr && !transport->cookies().flush()) {
        std::fprintf(stderr, "quorvane-cli: cannot write the cookie file '%s'\n",
                     common::gbk_to_utf8(transport->cookies().file()).c_str());
    }
}

int CliSession::start() {
    // Any failure code from open() passes through unchanged.
    if (const int code = open(); code != kExitOk) {
        return code;
    }
    const credentials::CredentialOutcome credentials = startup_.load_credentials(state_);
    if (credentials.status != credentials::CredentialStatus::Loaded) {
        show_message(credentials.message, credentials.title);
        return kExitNoCredentials;
    }
    // The save path is set only after credentials have loaded, so on an early return save_path_
    // stays as it was.
    save_path_ = startup_.default_save_path(state_);
    return kExitOk;
}

int CliSession::open() {
    // Benchmarks measure what connection reuse saves by switching it off.
    const app::RunDirectory& directory =
        startup_.open(std::getenv("QUORVANE_NO_CONNECTION_REUSE") == nullptr);
    // NotGbk is a usage error (exit 2) because another folder can be given with --home.
    // CannotCreate is a plain failure (exit 1). Ready continues to kExitOk.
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
    return kExitOk;
}

}  // namespace quorvane::cli
