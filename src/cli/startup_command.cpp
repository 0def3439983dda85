// `quorvane-cli startup`: runs the start-up steps and reports the state they leave.
#include <cstdio>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"

namespace quorvane::cli {
namespace {

// Any argument is a usage error. When session.start returns a code other than kExitOk, that code
// is returned before anything is printed; the summary names exit 3 for missing credentials.
int run_startup(CliSession& session, std::span<const std::string_view> arguments) {
    if (!arguments.empty()) {
        return command_usage_error(startup_command(), "takes no arguments");
    }
    const int code = session.start();
    if (code != kExitOk) {
        return code;
    }
    // The options are loaded only after start succeeds. The save path and the modes printed below
    // are read after this call.
    session.load_options();
    auto& state = session.state();
    const std::string save_path = common::gbk_to_utf8(session.save_path());
    std::printf("run directory: %s\n", common::gbk_to_utf8(session.run_directory()).c_str());
    std::printf("credentials: %zu pair(s) loaded\n", state.credentials.size());
    std::printf("save path: %s\n", save_path.c_str());
    // package_format is read with load(), and both modes print as their integer values, not as
    // names.
    std::printf("package format: %d\n", static_cast<int>(state.options.package_format.load()));
    std::printf("picture failure mode: %d\n",
                static_cast<int>(state.options.effective_picture_failure_mode()));
    return kExitOk;
}

}  // namespace

const Command& startup_command() {
    static const Command command{
        "startup",
        "run the start-up steps and report the state they leave (exit 3: no credentials)",
        "Usage: quorvane-cli [--home DIR] startup\n",
        run_startup,
    };
    return command;
}

}  // namespace quorvane::cli
