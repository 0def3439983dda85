// GuardedReporter: a RunReporter whose reports stop taking effect for good once a condition holds (each
// worker of a run reports through one, guarded by the run's stop flag).
//
// Each report is handed to the target's report thread as one job together with the check: it takes
// effect only if the condition is false there and then. Stop sets the condition on that same thread (the
// desktop's stop is a GUI-thread handler; the command-line program stops the run as a job of its
// reporter), so once the stop has returned no report takes effect, including one made an instant before
// and carried out after. Log lines, progress and offer ends are queued without waiting; message boxes and
// the close wait. The condition must stay true once it is.
#pragma once

#include <functional>

#include "generation/run_reporter.h"

namespace quorvane::generation {

class GuardedReporter : public RunReporter {
  public:
    // `target` must outlive this object and every job queued through it; `stopped` must be thread-safe.
    GuardedReporter(RunReporter& target, std::function<bool()> stopped)
        : target_(target), stopped_(std::move(stopped)) {}

    void log_line(std::string_view line) override;
    void progress(int processed, int total) override;
    void offer_finished(itemlist::RowKey key, bool success) override;
    void message_box(std::string_view text, std::string_view title) override;
    void run_closed(const GenerationRun& run) override;
    void run_on_report_thread(const std::function<void()>& job) override;
    void queue_on_report_thread(std::function<void()> job) override;

  private:
    RunReporter& target_;
    std::function<bool()> stopped_;
};

}  // namespace quorvane::generation
