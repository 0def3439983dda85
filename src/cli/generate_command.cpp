// `quorvane-cli generate --list FILE --out PACKAGE`: generates a package from a list file, with the same
// controller as the desktop program and no window: the rows are an ItemList, the run reports to stdout
// (log lines) and stderr (message boxes, progress).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "app/run_front.h"
#include "cli/cli_session.h"
#include "cli/command.h"
#include "cli/price_options.h"
#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "common/gbk_text.h"
#include "generation/controller.h"
#include "generation/package_location.h"
#include "generation/run_reporter.h"
#include "generation/run_start.h"
#include "generation/run_totals.h"
#include "itemlist/item_list.h"
#include "itemlist/list_file.h"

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

// The run's reports on the terminal. Log lines go to stdout as UTF-8 with plain line feeds, left in its
// buffer for the main loop to flush once per round; message boxes go to stderr after the log lines before
// them. Reports take effect one at a time under one lock, which is the reporter's "thread": the main loop
// stops the run as a job under that lock too, so no report of a stopped run is written after the stop.
class TerminalReporter : public generation::RunReporter {
  public:
    void log_line(std::string_view line) override {
        const std::string utf8 = common::gbk_to_utf8(common::replace_all(line, "\r\n", "\n"));
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    }
    void progress(int processed, int) override { processed_ = processed; }
    void offer_finished(itemlist::RowKey, bool) override {}
    void message_box(std::string_view text, std::string_view title) override {
        CliSession::flush_log_lines();
        std::fprintf(stderr, "[%s] %s\n",
                     common::gbk_to_utf8(title.empty() ? "信息："_gbk : std::string(title)).c_str(),
                     common::gbk_to_utf8(text).c_str());
    }
    void run_closed(const generation::GenerationRun&) override {}
    void run_on_report_thread(const std::function<void()>& job) override {
        std::lock_guard lock(mutex_);
        job();
    }
    void queue_on_report_thread(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        job();
    }
    // Offers whose last log line was written.
    int processed() const { return processed_.load(); }

  private:
    std::mutex mutex_;
    std::atomic<int> processed_{0};
};

// The package path's own checks, before anything starts: a file name with a base name (as the desktop
// program's save dialog requires: the pictures go into the folder of that name) and not the list file
// itself (the list's rewrite would land on the package). kExitOk when it passes, else kExitUsage.
int check_package_argument(const std::filesystem::path& list_file, const std::string& out_argument,
                           const std::string& package_path) {
    if (generation::derive_location(package_path).base_name.empty()) {
        std::fprintf(
            stderr,
            "quorvane-cli generate: %s '%s': the file name needs a name before its first '.', such as "
            "pack.csv (the pictures go into the folder of that name)\n",
            common::gbk_to_utf8("请检查文件名是否正确！"_gbk).c_str(), out_argument.c_str());
        return kExitUsage;
    }
    std::error_code error;
    if (std::filesystem::equivalent(list_file, std::filesystem::path(out_argument), error)) {
        std::fprintf(stderr, "quorvane-cli generate: --out '%s' is the list file itself\n",
                     out_argument.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

// What the command line asks of one run, its arguments checked.
struct GenerateRequest {
    std::string list_argument;  // as given, for messages
    std::string out_argument;
    std::filesystem::path list_file;
    std::string list_bytes;
    std::string package_path;  // absolute, GBK
    bool overwrite = false;
    bool resume = false;
    bool discard = false;
    bool fast_pictures = false;  // --fast-pictures: the fast picture mode for this run
    PriceOverride price_override;
};

// The arguments read and checked, the list file read; nothing with `exit_code` set when they do not pass
// (the reason is on stderr).
std::optional<GenerateRequest> parse_generate_request(std::span<const std::string_view> arguments,
                                                      int& exit_code) {
    const Command& self = generate_command();
    static constexpr std::string_view kValues[] = {"--list", "--out", kPriceFactorOption, kPriceAddOption};
    static constexpr std::string_view kFlags[] = {"--overwrite", "--resume", "--discard", "--fast-pictures"};
    exit_code = kExitUsage;
    std::string error;
    const auto parsed = parse_command_arguments(arguments, kValues, kFlags, error);
    if (!parsed) {
        exit_code = command_usage_error(self, error);
        return std::nullopt;
    }
    const auto list_path = parsed->value("--list");
    const auto out_path = parsed->value("--out");
    if (!list_path || !out_path || list_path->empty() || out_path->empty()) {
        exit_code = command_usage_error(self, "--list FILE and --out PACKAGE are both needed");
        return std::nullopt;
    }
    if (!parsed->positional.empty()) {
        exit_code = command_usage_error(self, "unexpected argument '" + parsed->positional.front() + "'");
        return std::nullopt;
    }
    GenerateRequest request;
    request.resume = parsed->has_flag("--resume");
    request.discard = parsed->has_flag("--discard");
    request.overwrite = parsed->has_flag("--overwrite");
    request.fast_pictures = parsed->has_flag("--fast-pictures");
    if (request.resume && request.discard) {
        exit_code = command_usage_error(self, "--resume and --discard exclude each other");
        return std::nullopt;
    }
    const auto price_override = parse_price_options(self, *parsed);
    if (!price_override) {
        return std::nullopt;
    }
    request.price_override = *price_override;
    request.list_argument = *list_path;
    request.out_argument = *out_path;
    request.list_file = std::filesystem::path(*list_path);
    std::optional<std::string> list_bytes = common::read_native_file(request.list_file);
    if (!list_bytes) {
        std::fprintf(stderr, "quorvane-cli generate: cannot read the list file '%s'\n", list_path->c_str());
        return std::nullopt;
    }
    request.list_bytes = std::move(*list_bytes);
    // The package path is kept as GBK text, as the desktop program's save path box holds it; picture
    // addresses in descriptions need it absolute.
    std::error_code ignored;
    const auto package_path = gbk_path_argument(
        self, std::filesystem::absolute(std::filesystem::path(*out_path), ignored).string());
    if (!package_path) {
        return std::nullopt;
    }
    request.package_path = *package_path;
    if (const int refused = check_package_argument(request.list_file, *out_path, *package_path);
        refused != kExitOk) {
        exit_code = refused;
        return std::nullopt;
    }
    return request;
}

// The start checks on the terminal: an unfinished run of the same package is continued with --resume,
// replaced with --discard and refused otherwise (the message names its journal); an existing package is
// replaced only with --overwrite.
std::function<StartResult(generation::StartDecision&)> terminal_start_checks(
    const GenerateRequest& request, const generation::RunInputs& inputs, TerminalReporter& reporter) {
    return [&request, &inputs, &reporter](generation::StartDecision& decision) {
        const auto choose = [&](const generation::UnfinishedRun& unfinished, bool& continued) {
            continued = request.resume;
            if (continued || request.discard) {
                return StartResult::Started;
            }
            std::fprintf(
                stderr,
                "quorvane-cli generate: an unfinished run of this package left its journal '%s' with %d "
                "offers done; run again with --resume to continue it, or with --discard to start "
                "afresh\n",
                common::gbk_to_utf8(unfinished.journal_path).c_str(), unfinished.offers);
            return StartResult::UnfinishedRunPending;
        };
        const auto overwrite = [&](std::string_view, std::string_view) {
            if (!request.overwrite) {
                std::fprintf(stderr, "quorvane-cli generate: the package '%s' already exists; %s\n",
                             request.out_argument.c_str(), "give --overwrite to replace it");
            }
            return request.overwrite;
        };
        return generation::check_run_start(inputs.save_path, inputs.location(), reporter, choose, overwrite,
                                           decision);
    };
}

// A finished run's close cut short after its package was written: the offers it delivered leave the list
// file now, before its journal goes (and before this run's rows are taken from the file); `list_rows`, the
// rows the list file is taken to hold, follow.
std::function<bool(const std::vector<itemlist::ItemRow>&)> delivered_rows_handler(
    const GenerateRequest& request, std::vector<itemlist::ItemRow>& list_rows) {
    return [&request, &list_rows](const std::vector<itemlist::ItemRow>& delivered) {
        const bool written =
            itemlist::update_list_file(request.list_file, [&](std::vector<itemlist::ItemRow> rows) {
                return itemlist::remove_rows(std::move(rows), delivered);
            });
        if (!written) {
            std::fprintf(stderr, "quorvane-cli generate: cannot rewrite the list file '%s'\n",
                         request.list_argument.c_str());
            return false;
        }
        list_rows = itemlist::remove_rows(std::move(list_rows), delivered);
        return true;
    };
}

// The exit code of a run that did not start (its message is out).
int start_failure_exit(StartResult result) {
    switch (result) {
        case StartResult::EmptyList:
            std::fprintf(stderr, "quorvane-cli generate: the list file holds no offer\n");
            return kExitUsage;
        case StartResult::NoCredentials:
            return kExitNoCredentials;
        case StartResult::FolderNotWritable:
        case StartResult::JournalNotWritable:
            return kExitFailure;  // the message box is on stderr
        case StartResult::PackageBusy:
            return kExitUsage;  // the message box is on stderr
        default:
            return kExitUsage;  // the message box is on stderr
    }
}

// Waits for the run's close, writing the log lines out once per round: SIGINT and SIGTERM stop the run
// (under the reporter's lock, so no report of it follows), SIGUSR1 pauses and resumes it; the progress bar
// on a terminal. `journal_line` gets the stopped run's journal line.
RunOutcome wait_for_close(generation::GenerationRun& run, TerminalReporter& reporter, const sigset_t& signals,
                          std::optional<std::string>& journal_line) {
    const bool show_progress = isatty(STDERR_FILENO) != 0;
    RunOutcome outcome = RunOutcome::Running;
    while (outcome == RunOutcome::Running) {
        const timespec poll{0, 100 * 1000 * 1000};
        const int signal_number = sigtimedwait(&signals, nullptr, &poll);
        CliSession::flush_log_lines();
        if (signal_number == SIGINT || signal_number == SIGTERM) {
            reporter.run_on_report_thread([&] {
                if (app::StopOutcome stop = app::stop_run(run); stop.result == app::StopResult::Stopped) {
                    journal_line = std::move(stop.journal_line);
                }
            });
        } else if (signal_number == SIGUSR1) {
            const bool paused = app::toggle_pause(run);
            std::fprintf(stderr, "%squorvane-cli generate: %s\n", show_progress ? "\n" : "",
                         paused ? "paused (SIGUSR1 resumes)" : "resumed");
        }
        if (show_progress) {
            draw_progress(reporter.processed(), run.total(), run.requests().paused());
        }
        outcome = run.wait_closed_for(std::chrono::milliseconds(0));
    }
    CliSession::flush_log_lines();
    if (show_progress) {
        std::fprintf(stderr, "\n");
    }
    return outcome;
}

// After a written package: the rows the run took off the list (the succeeded ones, and those without an
// offer id) leave the list file as it is now, so rows another program added meanwhile stay; the totals;
// the journal removed once the list file is rewritten.
int finish_after_package(const GenerateRequest& request, const generation::GenerationRun& run,
                         const std::vector<itemlist::ItemRow>& list_rows, const itemlist::ItemList& items) {
    const std::vector<itemlist::ItemRow> taken = itemlist::remove_rows(list_rows, items.rows());
    const bool list_written = itemlist::update_list_file(
        request.list_file,
        [&](std::vector<itemlist::ItemRow> rows) { return itemlist::remove_rows(std::move(rows), taken); });
    for (const std::string& line : generation::run_totals_lines(run)) {
        print_utf8(stdout, line + "\n");
    }
    if (!list_written) {
        // The package holds the offers that succeeded; the list still names them, so a script must not
        // simply run it again.
        std::fprintf(stderr,
                     "quorvane-cli generate: cannot rewrite the list file '%s'; the package was written, but "
                     "the list still holds the offers that succeeded\n",
                     request.list_argument.c_str());
        return kExitFailure;
    }
    // Only now: a kill before this point leaves the journal, and --resume gives the same package.
    generation::remove_journal(run.settings().journal->path());
    return kExitOk;
}

int run_generate(CliSession& session, std::span<const std::string_view> arguments) {
    int exit_code = kExitOk;
    const std::optional<GenerateRequest> request = parse_generate_request(arguments, exit_code);
    if (!request) {
        return exit_code;
    }
    // Signals are taken by this thread alone (every thread started below inherits the mask).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (const int code = session.start(); code != kExitOk) {
        return code;
    }
    session.load_options();
    app::AppState& state = session.state();
    apply_price_override(request->price_override, state.options);
    if (request->fast_pictures) {
        state.options.fast_pictures = true;
    }
    itemlist::ItemList items;
    const std::vector<itemlist::ItemRow> start_rows = itemlist::parse_list_file(request->list_bytes);
    items.append(start_rows);
    TerminalReporter reporter;
    generation::RunInputs inputs = app::run_inputs(state, session.settings(), request->package_path);
    inputs.close_removes_journal = false;  // removed by finish_after_package, once the list file is rewritten
    std::vector<itemlist::ItemRow> list_rows = start_rows;
    inputs.rows_delivered = delivered_rows_handler(*request, list_rows);
    inputs.start_checks = terminal_start_checks(*request, inputs, reporter);
    std::shared_ptr<generation::GenerationRun> run;
    session.batch_log_lines();
    const StartResult started = generation::start_run(inputs, items, reporter, session.transport(), run);
    CliSession::flush_log_lines();
    if (started != StartResult::Started) {
        return start_failure_exit(started);
    }

    std::optional<std::string> journal_line;
    const RunOutcome outcome = wait_for_close(*run, reporter, signals, journal_line);
    // A stop that came once the close was writing the package has no effect: the run closed.
    if (outcome == RunOutcome::Stopped) {
        if (journal_line) {
            generation::log_now(reporter, *journal_line);
            CliSession::flush_log_lines();
        }
        std::fprintf(stderr,
                     "quorvane-cli generate: stopped; no package written, %s left as it was (generate "
                     "--resume continues the run)\n",
                     request->list_argument.c_str());
        return kExitInterrupted;
    }
    // A package that could not be written: its line and message box are out, no total follows (they would
    // read as a success), and the list file keeps every row.
    if (outcome == RunOutcome::WriteFailed) {
        return kExitFailure;
    }
    return finish_after_package(*request, *run, list_rows, items);
}

}  // namespace

const Command& generate_command() {
    static const Command command{
        "generate",
        "generate a package from a list file (exit 1: package or list not written, 3: no credentials, 130: "
        "stopped)",
        "Usage: quorvane-cli [--home DIR] generate --list FILE --out PACKAGE [--overwrite]\n"
        "                    [--resume | --discard] [--price-factor F] [--price-add A] [--fast-pictures]\n"
        "\n"
        "Fetches every offer of the list file through the open API, saves its pictures below the package\n"
        "folder and writes the package file PACKAGE in the format of the run directory's settings. Log "
        "lines\n"
        "go to stdout; the last three lines are the totals. The offers that succeeded leave FILE (as it is\n"
        "then, under its advisory lock: rows a collect added meanwhile stay); the failed ones stay in it.\n"
        "Ctrl-C stops the run (no package, FILE untouched, exit 130); SIGUSR1 pauses and resumes it.\n"
        "\n"
        "PACKAGE needs a base name (the pictures go into the folder PACKAGE without its extension) and must\n"
        "not be FILE. Before the first request the package folder and PACKAGE's folder are probed (exit 1\n"
        "when one takes no file). An existing PACKAGE is replaced only with --overwrite (else exit 2). One\n"
        "run at a time per package: another run working on PACKAGE refuses this one (exit 2).\n"
        "\n"
        "Each offer that succeeds is kept in a journal in the package folder (\".NAME.journal\") until the\n"
        "package is written. When a run was stopped or killed, the next generate of the same PACKAGE\n"
        "refuses to start (exit 2) until told: --resume continues the run (the offers in the journal are\n"
        "not fetched again, the journal's format and price settings are used; its own unfinished PACKAGE\n"
        "is replaced without --overwrite), --discard starts afresh. A continued run leaves out the "
        "journal's\n"
        "offers that are no longer in FILE. A run killed after its package was written is finished by the\n"
        "next generate (its offers leave FILE, its journal goes) instead of being continued.\n"
        "\n"
        "Prices follow the price rule saved in the run directory's settings ([PRICE]); --price-factor F\n"
        "and --price-add A replace its factor and amount for this run and switch it on: every price\n"
        "becomes price x F + A, rounded as saved (two decimals by default), at least 0.01.\n"
        "\n"
        "--fast-pictures switches the fast picture mode on for this run (as [DL_PIC] fast_pictures=真 "
        "does):\n"
        "each picture is fetched once and an offer's pictures up to 4 at a time; the files are the same.\n"
        "A continued run keeps the picture mode its journal recorded.\n"
        "\n"
        "Exit codes: 0 package written, 1 package not written (no totals then), a folder that takes no file\n"
        "or FILE not rewritten, 2 usage error, empty list, more than 1000 rows, PACKAGE there without\n"
        "--overwrite, another run on PACKAGE or an unfinished run's journal without --resume or --discard,\n"
        "3 credentials not loaded, 130 stopped.\n",
        run_generate,
        true,
    };
    return command;
}

}  // namespace quorvane::cli
