/*
 * Passes each report to the target only while the stop condition is false, checking it before
 * handing the job over and again on the report thread when the job runs. Queued jobs capture the
 * target and a copy of the condition, never this object.
 */
#include "generation/guarded_reporter.h"

#include <string>

#include "common/stamps.h"

namespace quorvane::generation {

void log_now(RunReporter& reporter, std::string_view text) {
    // The time is taken on the calling thread, before the line reaches any report thread.
    std::string line = common::log_time_now();
    line.append(text);
    reporter.log_line(line);
}

void GuardedReporter::log_line(std::string_view line) {
    if (stopped_()) {
        return;
    }
    queue_on_report_thread([target = &target_, line = std::string(line)] { target->log_line(line); });
}

void GuardedReporter::progress(int processed, int total) {
    if (stopped_()) {
        return;
    }
    queue_on_report_thread([target = &target_, processed, total] { target->progress(processed, total); });
}

void GuardedReporter::offer_finished(itemlist::RowKey key, bool success) {
    if (stopped_()) {
        return;
    }
    queue_on_report_thread([target = &target_, key, success] { target->offer_finished(key, success); });
}

void GuardedReporter::message_box(std::string_view text, std::string_view title) {
    // Captures text and title by reference, which holds only because the target's
    // run_on_report_thread runs the job before returning.
    run_on_report_thread([&] { target_.message_box(text, title); });
}

void GuardedReporter::run_closed(const GenerationRun& run) {
    run_on_report_thread([&] { target_.run_closed(run); });
}

void GuardedReporter::run_on_report_thread(const std::function<void()>& job) {
    if (stopped_()) {
        return;
    }
    target_.run_on_report_thread([&] {
        // This inner check, on the thread where stop sets the flag, is the one that makes a stop
        // win; the outer one only skips the hop.
        if (!stopped_()) {
            job();
        }
    });
}

void GuardedReporter::queue_on_report_thread(std::function<void()> job) {
    if (stopped_()) {
        return;
    }
    // The target's thread carries the job out after this object may be gone (a stopped run's worker
    // leaves at once); the job keeps its own copy of the condition.
    target_.queue_on_report_thread([stopped = stopped_, job = std::move(job)] {
        if (!stopped()) {
            job();
        }
    });
}

}  // namespace quorvane::generation
