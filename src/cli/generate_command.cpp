// `quorvane-cli generate --list FILE --out PACKAGE`: generates a package from a list file, with the same
// controller as the desktop program, its surface carried out on a window thread of its own.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/controller.h"
#include "generation/package_location.h"
#include "itemlist/list_file.h"
#include "itemlist/list_view.h"
#include "ui/control_names.h"
#include "ui/window_thread_surface.h"

namespace quorvane::cli {
namespace {

using namespace common::literals;
using generation::RunOutcome;
using generation::StartResult;

constexpr int kExitInterrupted = 130;

void print_utf8(std::FILE* stream, const std::string& gbk) {
    const std::string utf8 = common::gbk_to_utf8(gbk);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

// The progress bar on stderr (a terminal only): processed offers of the total.
void draw_progress(int done, int total, bool paused) {
    constexpr int kWidth = 30;
    const int filled = total > 0 ? done * kWidth / total : kWidth;
    std::fprintf(stderr, "\r[%s%s] %d/%d%s", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '-').c_str(), done, total,
                 paused ? " (paused)" : "         ");
    std::fflush(stderr);
}

int run_generate(CliSession& session, std::span<const std::string_view> arguments) {
    const Command& self = generate_command();
    static constexpr std::string_view kValues[] = {"--list", "--out"};
    std::string error;
    const auto parsed = parse_command_arguments(arguments, kValues, {}, error);
    if (!parsed) {
        return command_usage_error(self, error);
    }
    const auto list_path = parsed->value("--list");
    const auto out_path = parsed->value("--out");
    if (!list_path || !out_path || list_path->empty() || out_path->empty()) {
        return command_usage_error(self, "--list FILE and --out PACKAGE are both needed");
    }
    if (!parsed->positional.empty()) {
        return command_usage_error(self, "unexpected argument '" + parsed->positional.front() + "'");
    }
    const std::filesystem::path list_file(*list_path);
    std::string list_bytes;
    if (!common::read_native_file(list_file, list_bytes)) {
        std::fprintf(stderr, "quorvane-cli generate: cannot read the list file '%s'\n", list_path->c_str());
        return kExitUsage;
    }
    // The package path goes into 编辑框3 as GBK text; picture addresses in descriptions need it absolute.
    std::error_code ignored;
    const auto package_path = gbk_path_argument(
        self, std::filesystem::absolute(std::filesystem::path(*out_path), ignored).string());
    if (!package_path) {
        return kExitUsage;
    }

    // Signals are taken by this thread alone (every thread started below inherits the mask).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const int code = session.start();
    if (code != kExitOk) {
        return code;
    }
    ui::HeadlessSurface& model = session.surface();
    app::AppState& state = session.state();
    ui::WindowThreadSurface surface(model);

    const auto rows = itemlist::parse_list_file(list_bytes);
    const StartResult started = surface.run([&] {
        itemlist::clear_list(surface);
        for (const auto& row : rows) {
            itemlist::add_item(surface, row);
        }
        itemlist::refresh_count(surface);
        surface.write_text(ui::main_window::kSavePathBox, *package_path);
        const auto location = generation::derive_location(*package_path);
        state.save_folder = location.save_folder;
        state.base_name = location.base_name;
        model.set_click_handler(ui::main_window::kCompletionButton,
                                [&] { generation::show_completion(surface, *state.run); });
        return generation::start_generation(surface, state, session.transport(), session.settings());
    });
    switch (started) {
        case StartResult::Started:
            break;
        case StartResult::EmptyList:
            std::fprintf(stderr, "quorvane-cli generate: the list file holds no offer\n");
            return kExitUsage;
        case StartResult::NoCredentials:
            return kExitNoCredentials;
        default:
            return kExitUsage;  // the message box is on stderr
    }
    const std::shared_ptr<generation::GenerationRun> run = surface.run([&] { return state.run; });

    // The log lines come from the window thread in batches; they are written out once per round below
    // rather than one by one.
    session.batch_log_lines();
    const bool show_progress = isatty(STDERR_FILENO) != 0;
    RunOutcome outcome = RunOutcome::Running;
    while (outcome == RunOutcome::Running) {
        const timespec poll{0, 100 * 1000 * 1000};
        const int signal_number = sigtimedwait(&signals, nullptr, &poll);
        CliSession::flush_log_lines();
        if (signal_number == SIGINT || signal_number == SIGTERM) {
            surface.run([&] { generation::stop_generation(surface, state); });
        } else if (signal_number == SIGUSR1) {
            const bool paused = surface.run([&] {
                generation::toggle_pause(surface, state);
                return run->requests().paused();
            });
            std::fprintf(stderr, "%squorvane-cli generate: %s\n", show_progress ? "\n" : "",
                         paused ? "paused (SIGUSR1 resumes)" : "resumed");
        }
        if (show_progress) {
            draw_progress(run->processed_count(), run->total(), run->requests().paused());
        }
        outcome = run->wait_closed_for(std::chrono::milliseconds(0));
    }
    CliSession::flush_log_lines();
    if (show_progress) {
        std::fprintf(stderr, "\n");
    }
    // A stop that came once the close was writing the package has no effect: the run closed.
    if (outcome == RunOutcome::Stopped) {
        std::fprintf(stderr, "quorvane-cli generate: stopped; no package written, %s left as it was\n",
                     list_path->c_str());
        return kExitInterrupted;
    }
    // The rows left in the list are the failed ones; the list file keeps them.
    const auto left = surface.run([&] { return itemlist::all_rows(surface); });
    if (!common::write_native_file_atomically(list_file, itemlist::format_list_file(left))) {
        std::fprintf(stderr, "quorvane-cli generate: cannot rewrite the list file '%s'\n",
                     list_path->c_str());
    }
    print_utf8(stdout, "下载总数： "_gbk + std::to_string(run->total()) + "\n");
    print_utf8(stdout, "成功下载： "_gbk + std::to_string(run->success_count()) + "\n");
    print_utf8(stdout, "下载失败： "_gbk + std::to_string(run->failure_count()) + "\n");
    return outcome == RunOutcome::Written ? kExitOk : kExitFailure;
}

}  // namespace

const Command& generate_command() {
    static const Command command{
        "generate",
        "generate a package from a list file (exit 1: package not written, 3: no credentials, 130: stopped)",
        "Usage: quorvane-cli [--home DIR] generate --list FILE --out PACKAGE\n"
        "\n"
        "Fetches every offer of the list file through the open API, saves its pictures below the package\n"
        "folder and writes the package file PACKAGE in the format of the run directory's settings. Log "
        "lines\n"
        "go to stdout; the last three lines are the totals. FILE is rewritten with the rows that failed.\n"
        "Ctrl-C stops the run (no package, FILE untouched, exit 130); SIGUSR1 pauses and resumes it.\n"
        "\n"
        "Exit codes: 0 package written, 1 package not written, 2 usage error, empty list or more than\n"
        "1000 rows, 3 credentials not loaded, 130 stopped.\n",
        run_generate,
        true,
    };
    return command;
}

}  // namespace quorvane::cli
