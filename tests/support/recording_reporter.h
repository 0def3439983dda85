// A generation run's reporter for tests: records every report, in order, and forwards it to another
// reporter when one is given (a SurfaceRunReporter, to see the window's side as well).
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "generation/run_reporter.h"

namespace quorvane::testing {

class RecordingReporter : public generation::RunReporter {
  public:
    RecordingReporter() = default;
    explicit RecordingReporter(generation::RunReporter& forward) : forward_(&forward) {}

    void log_line(std::string_view line) override {
        record([&] { lines_.emplace_back(line); });
        if (forward_ != nullptr) {
            forward_->log_line(line);
        }
    }
    void progress(int processed, int total) override {
        if (forward_ != nullptr) {
            forward_->progress(processed, total);
        }
    }
    void offer_finished(itemlist::RowKey key, bool success) override {
        record([&] {
            if (success) {
                succeeded_.push_back(key);
            }
        });
        if (forward_ != nullptr) {
            forward_->offer_finished(key, success);
        }
    }
    void message_box(std::string_view text, std::string_view title) override {
        record([&] { messages_.emplace_back(std::string(title), std::string(text)); });
        if (forward_ != nullptr) {
            forward_->message_box(text, title);
        }
    }
    void run_closed(const generation::GenerationRun& run) override {
        record([&] { ++closes_; });
        if (forward_ != nullptr) {
            forward_->run_closed(run);
        }
    }
    void run_on_report_thread(const std::function<void()>& job) override {
        forward_ != nullptr ? forward_->run_on_report_thread(job) : job();
    }
    void queue_on_report_thread(std::function<void()> job) override {
        if (forward_ != nullptr) {
            forward_->queue_on_report_thread(std::move(job));
        } else {
            job();
        }
    }

    // Forgets every report recorded so far.
    void clear() {
        record([&] {
            lines_.clear();
            succeeded_.clear();
            messages_.clear();
            closes_ = 0;
        });
    }

    std::vector<std::string> lines() const { return copy(lines_); }
    // The keys of the rows whose offers were reported successful, in report order.
    std::vector<itemlist::RowKey> succeeded() const { return copy(succeeded_); }
    // (title, text) of each message box.
    std::vector<std::pair<std::string, std::string>> messages() const { return copy(messages_); }
    int closes() const { return copy(closes_); }

  private:
    template <typename Change>
    void record(Change&& change) {
        std::lock_guard lock(mutex_);
        change();
    }
    template <typename Value>
    Value copy(const Value& value) const {
        std::lock_guard lock(mutex_);
        return value;
    }

    generation::RunReporter* forward_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<itemlist::RowKey> succeeded_;
    std::vector<std::pair<std::string, std::string>> messages_;
    int closes_ = 0;
};

}  // namespace quorvane::testing
