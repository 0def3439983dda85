// RunReporter: what a generation run tells the program's front end, and all it needs of it: log lines,
// progress, each offer's end, message boxes and the close. The desktop program carries the reports to
// its window (SurfaceRunReporter over its window surface), the command-line program writes them out.
//
// Threads. Workers report from their own threads. A front end whose reports take effect on one thread of
// its own (the desktop's GUI thread) hands them over with run_on_report_thread/queue_on_report_thread;
// GuardedReporter builds the stop rule on these two: a report of a stopped run's worker is dropped on
// that thread, as one step with the stop, so nothing of a stopped run shows once the stop has returned.
#pragma once

#include <functional>
#include <string_view>

#include "itemlist/item_list.h"

namespace quorvane::generation {

class GenerationRun;

class RunReporter {
  public:
    virtual ~RunReporter() = default;

    // A whole operation-log line: the date-time text, the line's text, CR LF.
    virtual void log_line(std::string_view line) = 0;
    // `processed` offers of the run's `total` have had their last log line.
    virtual void progress(int processed, int total) = 0;
    // The offer of the list row `key` is done; `success`: its package row was appended (the desktop marks
    // such rows in its list view until the close removes them).
    virtual void offer_finished(itemlist::RowKey key, bool success) = 0;
    // An OK box; an empty title shows "信息：".
    virtual void message_box(std::string_view text, std::string_view title) = 0;
    // The run has closed: its outcome is Written (its successful rows already left the list) or
    // WriteFailed (no row left the list). Not called for a stopped run.
    virtual void run_closed(const GenerationRun& run) = 0;

    // The thread the reports take effect on. Runs `job` there as one step with nothing else of this
    // reporter in between, and waits for it; the default runs it at once on the caller's thread.
    virtual void run_on_report_thread(const std::function<void()>& job) { job(); }
    // As run_on_report_thread, without waiting. Jobs of one thread keep their order, also with the
    // waiting ones it makes afterwards.
    virtual void queue_on_report_thread(std::function<void()> job) { job(); }
};

// Logs the current date-time text followed by `text` (which ends with CR LF).
void log_now(RunReporter& reporter, std::string_view text);

}  // namespace quorvane::generation
