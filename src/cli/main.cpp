// quorvane-cli: the program's logic without a window.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_session.h"
#include "common/encoding.h"
#include "ui/control_names.h"

namespace {

using quorvane::cli::CliSession;

constexpr std::string_view kUsage =
    "Usage: quorvane-cli [--home DIR] COMMAND\n"
    "\n"
    "Collects wholesale-marketplace offers into an item list and generates an import package for a\n"
    "listing assistant, without a window.\n"
    "\n"
    "Commands:\n"
    "  startup      run the start-up steps (settings, credentials, default save path, options) and\n"
    "               report the state they leave; exit code 3 when no credential could be loaded\n"
    "\n"
    "Options:\n"
    "  --home DIR   the run directory (default: $QUORVANE_HOME, else ~/.local/share/quorvane-tessaly);\n"
    "               it holds options/options.ini, the cookie file and the default package path\n"
    "  --help       show this text and exit\n"
    "  --version    show the program's version and exit\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvane-cli: %s\n\n%s", message.c_str(), kUsage.data());
    return quorvane::cli::kExitUsage;
}

int run_startup(CliSession& session) {
    const int code = session.start();
    if (code != quorvane::cli::kExitOk) {
        return code;
    }
    auto& state = session.state();
    const std::string save_path =
        quorvane::common::gbk_to_utf8(session.surface().read_text(quorvane::ui::main_window::kSavePathBox));
    std::printf("run directory: %s\n", quorvane::common::gbk_to_utf8(session.run_directory()).c_str());
    std::printf("credentials: %zu pair(s) loaded\n", state.credentials.size());
    std::printf("save path: %s\n", save_path.c_str());
    std::printf("package format: %d\n", static_cast<int>(state.options.package_format.load()));
    std::printf("picture failure mode: %d\n", state.options.effective_picture_failure_mode());
    return quorvane::cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> home;
    std::vector<std::string_view> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return quorvane::cli::kExitOk;
        }
        if (argument == "--version") {
            std::printf("quorvane-cli %s\n", QUORVANE_VERSION);
            return quorvane::cli::kExitOk;
        }
        if (argument == "--home") {
            if (i + 1 >= argc) {
                return usage_error("--home needs a folder");
            }
            home = argv[++i];
            continue;
        }
        if (argument.starts_with("--")) {
            return usage_error("unknown option '" + std::string(argument) + "'");
        }
        words.push_back(argument);
    }
    if (words.empty()) {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return quorvane::cli::kExitOk;
    }
    CliSession session(home);
    if (words[0] == "startup" && words.size() == 1) {
        return run_startup(session);
    }
    return usage_error("unknown command '" + std::string(words[0]) + "'");
}
