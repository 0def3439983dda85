// quorvane-cli: the program's logic without a window. This file handles the options common to every command
// and hands the rest of the words to the command (see command.h).
#include <pthread.h>
#include <signal.h>

#include <csignal>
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

constexpr int kExitInterrupted = 130;

// A stop signal (SIGINT or SIGTERM) that came before the command took the signals over.
volatile std::sig_atomic_t early_stop = 0;

extern "C" void record_signal(int signal_number) {
    if (signal_number != SIGUSR1) {
        early_stop = 1;
    }
}

// From the first instruction of main() on, a stop signal is recorded rather than killing the program, and
// SIGUSR1 (the pause signal of a run) is ignored, however soon after the start they come.
void record_signals_from_start() {
    struct sigaction action {};
    action.sa_handler = record_signal;
    action.sa_flags = SA_RESTART;  // a file read or write under way goes on
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGUSR1}) {
        sigaction(signal_number, &action, nullptr);
    }
}

// Hands the signals to the command: one that waits for them itself gets them blocked (in this thread and
// so in every thread started later, with nothing lost in between); for the others a stop signal takes its
// default action again. SIGUSR1 stays ignored.
void hand_signals_to(const Command& command) {
    if (command.waits_for_signals) {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal_number : {SIGINT, SIGTERM, SIGUSR1}) {
            sigaddset(&signals, signal_number);
        }
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvane-cli: %s\n\n", message.c_str());
    print_usage(stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    record_signals_from_start();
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
    hand_signals_to(*command);
    if (early_stop != 0) {
        std::fprintf(stderr, "quorvane-cli: stopped before the command began\n");
        return kExitInterrupted;
    }
    CliSession session(home);
    const int code = command->run(session, arguments);
    CliSession::flush_log_lines();
    session.write_cookie_file();
    return code;
}
