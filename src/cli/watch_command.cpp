// `quorvane-cli watch`: checks every offer of the copy history against what its supplier shows now (the
// source watch), stores the checks, prints the changes and the totals and writes the report.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "common/encoding.h"
#include "common/files.h"
#include "history/copy_history.h"
#include "history/source_watch.h"
#include "history/watch_report.h"

namespace quorvane::cli {
namespace {

constexpr int kExitInterrupted = 130;

// Converts GBK text to UTF-8 and writes it to the stream without flushing.
void write_utf8(std::FILE* stream, const std::string& gbk) {
    const std::string text = common::gbk_to_utf8(gbk);
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Each change as a line on stdout as it is found (not with --json); the progress on stderr (a terminal
// only). The watch calls it one check at a time.
class TerminalWatchReporter : public history::WatchReporter {
  public:
    // With `--json`, lines_ is false, so stdout carries only the JSON document. progress_ is true
    // only when stderr is a terminal.
    TerminalWatchReporter(bool lines, bool progress) : lines_(lines), progress_(progress) {}

    // Unchanged checks print nothing. Each change line is flushed at once, so it shows while the
    // watch is still running.
    void checked(const history::OfferCheck& check, int done, int total) override {
        if (lines_ && check.state != history::CheckState::Unchanged) {
            write_utf8(stdout, history::change_line(check) + "\n");
            std::fflush(stdout);
        }
        if (progress_) {
            // The carriage return overwrites the previous count in place, for example "3/40"
            // followed by "4/40".
            std::fprintf(stderr, "\r%d/%d", done, total);
            std::fflush(stderr);
        }
    }

  private:
    bool lines_;
    bool progress_;
};

// Runs the watch until it ends or a stop signal comes (SIGUSR1 pauses and resumes it); true when stopped.
bool run_until_done(history::SourceWatch& watch, const sigset_t& signals, bool progress) {
    // A zero wait only tests whether the watch has ended. sigtimedwait then waits at most 100 ms
    // for one of the blocked signals, so the loop looks again at least about ten times a second.
    while (!watch.wait_for(std::chrono::milliseconds(0))) {
        const timespec poll{0, 100 * 1000 * 1000};
        // On a timeout the result is -1, which matches no branch, and the loop polls again.
        const int signal_number = sigtimedwait(&signals, nullptr, &poll);
        if (signal_number == SIGINT || signal_number == SIGTERM) {
            // Only stop is asked for here; the loop keeps polling until the watch reports that it
            // has ended.
            watch.stop();
        } else if (signal_number == SIGUSR1) {
            if (watch.paused()) {
                watch.resume();
            } else {
                watch.pause();
            }
            // With progress on, a leading newline leaves the "\r" count line so the message does
            // not overwrite it.
            std::fprintf(stderr, "%squorvane-cli watch: %s\n", progress ? "\n" : "",
                         watch.paused() ? "paused (SIGUSR1 resumes)" : "resumed");
        }
    }
    // The final wait returns once the watch has ended, so results() below is read after the watch
    // is done.
    watch.wait();
    if (progress) {
        std::fprintf(stderr, "\n");
    }
    // True only when the watch reports it was stopped; a watch that ran to the end gives false.
    return watch.stopped();
}

// Checks the arguments and blocks the signals before starting the session. It then reads the
// latest history records, runs the watch to the end or to a stop, stores the checks and writes the
// optional report. Last it prints the totals or the JSON and picks the exit code.
int run_watch(CliSession& session, std::span<const std::string_view> arguments) {
    const Command& self = watch_command();
    static constexpr std::string_view kValues[] = {"--report", "--since"};
    static constexpr std::string_view kFlags[] = {"--json"};
    int exit_code = kExitUsage;
    const auto parsed = parse_options_only(self, arguments, kValues, kFlags, exit_code);
    if (!parsed) {
        return exit_code;
    }
    const std::string since = parsed->value("--since").value_or("");
    if (!since.empty() && !history::is_day_text(since)) {
        return command_usage_error(self, "--since is a day YYYY-MM-DD, for example 2026-03-01");
    }
    const auto report = parsed->value("--report");
    // `--report` given with an empty value is refused, while `--report` left out entirely is
    // allowed.
    if (report && report->empty()) {
        return command_usage_error(self, "--report needs a file name");
    }
    const bool json = parsed->has_flag("--json");

    // Signals are taken by this thread alone (every thread started below inherits the mask).
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : {SIGINT, SIGTERM, SIGUSR1}) {
        sigaddset(&signals, signal_number);
    }
    // The mask is set before session.start and before SourceWatch starts any thread. Every later
    // thread inherits it, so these signals are taken only by sigtimedwait in run_until_done.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (const int code = session.start(); code != kExitOk) {
        return code;
    }
    std::string error;
    std::optional<history::CopyHistory> database = history::CopyHistory::open(
        history::history_path(common::native_path(session.run_directory())), error);
    // latest_records gives each offer's latest record, limited by `--since` when it is given. As
    // in the history command, one empty optional covers both a failed open and a failed read.
    auto offers = database ? database->latest_records(since) : std::nullopt;
    if (!offers) {
        std::fprintf(stderr, "quorvane-cli watch: the copy history cannot be read: %s\n",
                     common::gbk_to_utf8(database ? database->error() : error).c_str());
        return kExitFailure;
    }
    // A redirected stderr gets no "\r" counts and no leading newline before the pause messages.
    const bool progress = isatty(STDERR_FILENO) != 0;
    TerminalWatchReporter reporter(!json, progress);
    // The offers are moved into the watch, so `*offers` must not be used after this line.
    history::SourceWatch watch({session.state().credentials, session.settings().endpoints.api_gateway,
                                session.settings().network.api_timeout_seconds},
                               std::move(*offers), session.transport(), reporter);
    watch.start();
    const bool stopped = run_until_done(watch, signals, progress);
    // After a stop, the results hold only the checks made before the watch ended.
    const std::vector<history::OfferCheck> checks = watch.results();

    // All the checks get the same time stamp. A failure to store them is printed but does not
    // change the exit code.
    if (!database->add_checks(history::check_records(checks, history::history_time_now()))) {
        std::fprintf(stderr, "quorvane-cli watch: the checks cannot be stored: %s\n",
                     common::gbk_to_utf8(database->error()).c_str());
    }
    bool report_written = true;
    if (report) {
        // The report CSV is built from the same checks and written atomically to the given path.
        // The path is used as typed and is not converted from GBK.
        report_written =
            common::write_native_file_atomically(std::filesystem::path(*report), history::report_csv(checks));
        if (!report_written) {
            std::fprintf(stderr, "quorvane-cli watch: cannot write the report '%s'\n", report->c_str());
        }
    }
    // The totals come from the same results that were stored and reported, so the printed counts
    // match the report.
    const history::WatchTotals totals = history::count_checks(checks);
    if (json) {
        const std::string text = history::report_json(checks);
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        write_utf8(stdout, history::totals_line(totals) + "\n");
    }
    // A stop comes before every other outcome: the exit is 130 even when some checks failed or the
    // report was not written.
    if (stopped) {
        std::fprintf(stderr, "quorvane-cli watch: stopped; %d of %d offers checked\n", totals.checked,
                     watch.total());
        return kExitInterrupted;
    }
    // Exit 1 when any check failed or the report could not be written; a failure to store the
    // checks does not count here.
    return totals.failed > 0 || !report_written ? kExitFailure : kExitOk;
}

}  // namespace

// Built once on the first call, like the other commands' descriptions, and the same object is
// returned every time.
const Command& watch_command() {
    static const Command command{
        "watch",
        "check the copied offers against their suppliers: price, stock, title, taken down (exit 1: some "
        "failed, 3: no credentials, 130: stopped)",
        "Usage: quorvane-cli [--home DIR] watch [--json] [--report FILE.csv] [--since YYYY-MM-DD]\n"
        "\n"
        "Fetches every offer of the copy history (its latest record) through the open API, five at a time\n"
        "and without pictures, and compares it with what was copied: unchanged, price (old -> new),\n"
        "quantity (old -> new), title, gone (the offer is no longer shown) or failed (no answer after a\n"
        "try with every credential). Each check is stored in the history. One line per change, then the\n"
        "totals: \"货源检查：N 个宝贝，价格变化 A，库存变化 B，已下架 C，失败 D\".\n"
        "Ctrl-C stops the watch (the checks made so far are kept; exit 130); SIGUSR1 pauses and resumes it.\n"
        "\n"
        "  --json          print {\"checked\", \"price_changed\", \"quantity_changed\", \"gone\", "
        "\"failed\",\n"
        "                  \"changes\": [{\"offer_id\", \"title\", \"state\", \"old\", \"new\"}]} instead\n"
        "  --report FILE   write the changes to FILE as a GBK CSV file with a header row, which spreadsheet\n"
        "                  programs open directly (a cell starting with = + - @ is kept as text)\n"
        "  --since DAY     only offers copied on DAY (YYYY-MM-DD) or later\n"
        "\n"
        "Exit codes: 0 every offer checked, 1 some could not be checked (or the history or the report could\n"
        "not be read or written), 2 a usage error, 3 credentials not loaded, 130 stopped.\n",
        run_watch,
        true,
    };
    return command;
}

}  // namespace quorvane::cli
