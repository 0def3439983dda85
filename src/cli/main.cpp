// quorvane-cli: the program's logic without a window. This file handles the options common to every command
// and hands the rest of the words to the command (see command.h).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_session.h"
#include "cli/command.h"

namespace {

using namespace quorvane::cli;

constexpr std::string_view kUsageHead =
    "Usage: quorvane-cli [--home DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Collects wholesale-marketplace offers into an item list and generates an import package for a\n"
    "listing assistant, without a window.\n"
    "\n"
    "Commands:\n";

constexpr std::string_view kUsageTail =
    "\n"
    "Options:\n"
    "  --home DIR   the run directory (default: $QUORVANE_HOME, else ~/.local/share/quorvane-tessaly);\n"
    "               it holds options/options.ini, the cookie file and the default package path\n"
    "  --help       show this text and exit (COMMAND --help shows the command's own options)\n"
    "  --version    show the program's version and exit\n";

void print_usage(std::FILE* stream) {
    std::fwrite(kUsageHead.data(), 1, kUsageHead.size(), stream);
    for (const Command& command : all_commands()) {
        std::fprintf(stream, "  %-12.*s %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                     static_cast<int>(command.summary.size()), command.summary.data());
    }
    std::fwrite(kUsageTail.data(), 1, kUsageTail.size(), stream);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvane-cli: %s\n\n", message.c_str());
    print_usage(stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> home;
    int first = 1;
    // The common options come before the command's name.
    for (; first < argc; ++first) {
        const std::string_view argument = argv[first];
        if (argument == "--help" || argument == "-h") {
            print_usage(stdout);
            return kExitOk;
        }
        if (argument == "--version") {
            std::printf("quorvane-cli %s\n", QUORVANE_VERSION);
            return kExitOk;
        }
        if (argument == "--home") {
            if (first + 1 >= argc) {
                return usage_error("--home needs a folder");
            }
            home = argv[++first];
            continue;
        }
        if (argument.starts_with("-")) {
            return usage_error("unknown option '" + std::string(argument) + "'");
        }
        break;
    }
    if (first >= argc) {
        print_usage(stdout);
        return kExitOk;
    }
    const Command* command = find_command(argv[first]);
    if (command == nullptr) {
        return usage_error("unknown command '" + std::string(argv[first]) + "'");
    }
    std::vector<std::string_view> arguments(argv + first + 1, argv + argc);
    for (const std::string_view argument : arguments) {
        if (argument == "--help") {
            std::fwrite(command->usage.data(), 1, command->usage.size(), stdout);
            return kExitOk;
        }
    }
    CliSession session(home);
    const int code = command->run(session, arguments);
    CliSession::flush_log_lines();
    return code;
}
