#include "generation/generation_run.h"

#include "generation/package_writer.h"

namespace quorvane::generation {

itemlist::RowKey GenerationRun::row_key(int row) const {
    if (row < 1 || static_cast<std::size_t>(row) > settings_.rows.size()) {
        return 0;
    }
    return settings_.rows[static_cast<std::size_t>(row - 1)];
}

void GenerationRun::add_success(const OfferRecord& record, itemlist::RowKey key) {
    std::string row = package_row(settings_.format, record, settings_.price_rule);
    std::lock_guard lock(package_mutex_);
    package_text_ += row;
    ++success_count_;
    succeeded_rows_.push_back(key);
}

int GenerationRun::success_count() const {
    std::lock_guard lock(package_mutex_);
    return success_count_;
}

int GenerationRun::failure_count() const {
    std::lock_guard lock(package_mutex_);
    return failure_count_;
}

void GenerationRun::count_failures() {
    std::lock_guard lock(package_mutex_);
    failure_count_ = settings_.total - success_count_;
}

std::vector<itemlist::RowKey> GenerationRun::succeeded_rows() const {
    std::lock_guard lock(package_mutex_);
    return succeeded_rows_;
}

std::string GenerationRun::take_package_text() {
    std::lock_guard lock(package_mutex_);
    return std::move(package_text_);
}

bool GenerationRun::stop() {
    {
        // Lock order: the file lock before the state lock (writers take only the file lock).
        std::unique_lock files(file_mutex_);
        std::lock_guard lock(state_mutex_);
        if (outcome_ != RunOutcome::Running || writing_package_) {
            return false;
        }
        stopped_ = true;
        outcome_ = RunOutcome::Stopped;
    }
    requests_.cancel();
    state_changed_.notify_all();
    return true;
}

bool GenerationRun::write_unless_stopped(const std::function<bool()>& write) {
    std::shared_lock files(file_mutex_);
    return !stopped_.load() && write();
}

bool GenerationRun::begin_package_write() {
    std::lock_guard lock(state_mutex_);
    if (stopped_.load()) {
        return false;
    }
    writing_package_ = true;
    return true;
}

bool GenerationRun::package_write_begun() const {
    std::lock_guard lock(state_mutex_);
    return writing_package_;
}

void GenerationRun::worker_starting() {
    std::lock_guard lock(state_mutex_);
    ++live_;
}

void GenerationRun::worker_left() {
    std::lock_guard lock(state_mutex_);
    --live_;
    state_changed_.notify_all();
}

int GenerationRun::live_workers() const {
    std::lock_guard lock(state_mutex_);
    return live_;
}

void GenerationRun::set_outcome(RunOutcome outcome) {
    std::lock_guard lock(state_mutex_);
    if (outcome_ == RunOutcome::Running) {
        outcome_ = outcome;
    }
    state_changed_.notify_all();
}

RunOutcome GenerationRun::outcome() const {
    std::lock_guard lock(state_mutex_);
    return outcome_;
}

RunOutcome GenerationRun::wait_closed() {
    std::unique_lock lock(state_mutex_);
    state_changed_.wait(lock, [&] { return closed_locked(); });
    return outcome_;
}

RunOutcome GenerationRun::wait_closed_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_mutex_);
    if (!state_changed_.wait_for(lock, timeout, [&] { return closed_locked(); })) {
        return RunOutcome::Running;
    }
    return outcome_;
}

}  // namespace quorvane::generation
