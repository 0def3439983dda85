/*
 * Implements the run's shared bookkeeping: row numbering that continues after the journal's
 * offers, the hand-off of a successful offer to the journal, the counts, and the stop, close and
 * large-answer handshakes. Three locks split the state: package_mutex_ guards the counts and
 * succeeded rows; state_mutex_ guards the outcome, live workers, package lock and write flag;
 * file_mutex_ pairs each file write with the stop flag. A worker goes claim_row, row_key,
 * queue_success, then count_success once its ticket is durable. The closing worker calls
 * count_failures and begin_package_write before it writes.
 */
#include "generation/generation_run.h"

#include "common/gbk_text.h"
#include "generation/package_writer.h"
#include "settings/title_rule.h"

namespace quorvane::generation {

// next_row_, processed_ and success_count_ all start at resumed, so with resumed 3 the first
// claim_row returns 4.
GenerationRun::GenerationRun(Settings settings)
    : settings_(std::move(settings)),
      rules_(settings_.price_rule, settings_.title_rule),
      next_row_(settings_.resumed),
      processed_(settings_.resumed),
      any_link_(settings_.resumed_links),
      success_count_(settings_.resumed),
      succeeded_rows_(settings_.resumed_rows) {}

itemlist::RowKey GenerationRun::row_key(int row) const {
    // With resumed 3 and two rows: row 4 gives index 1 and rows[0], row 5 gives rows[1], and row 6
    // or any journal row 1 to 3 gives 0.
    const int index = row - settings_.resumed;
    if (index < 1 || static_cast<std::size_t>(index) > settings_.rows.size()) {
        return 0;
    }
    return settings_.rows[static_cast<std::size_t>(index - 1)];
}

GenerationRun::QueuedSuccess GenerationRun::queue_success(OfferRecord record, const std::string& list_row,
                                                          std::vector<std::string> pictures,
                                                          int* too_large_prices,
                                                          std::optional<CopiedOffer> copied) {
    QueuedSuccess queued;
    JournalEntry entry;
    // The row is built, and the copied title taken from record.subject, before the record is
    // cleared, so both must stay above the reset.
    entry.row = package_row(settings_.format, record, rules_, too_large_prices);
    // Without a sink a given `copied` is dropped. Each text is capped first, so the written price
    // is derived from the capped source price.
    if (settings_.copied_offers && copied) {
        copied->title =
            capped_copied_text(settings::apply_title_rule(rules_.title, rules_.banned, record.subject));
        copied->source_price = capped_copied_text(copied->source_price);
        copied->quantity = capped_copied_text(copied->quantity);
        copied->address = capped_copied_text(copied->address);
        copied->written_price = rules_.price.enabled
                                    ? settings::adjust_price_text(rules_.price, copied->source_price)
                                    : copied->source_price;
        copied->shop = address_host(copied->address);
        entry.copied = std::move(copied);
    }
    record = OfferRecord();  // a large answer's texts are not held twice while the row is written
    // Checked before anything is queued, so a too-large row leaves no journal entry and
    // queued.link stays false.
    if (entry.row.size() > kMaximumRowBytes) {
        queued.result = AddResult::TooLarge;
        return queued;
    }
    // Without a journal the result keeps its default, JournalFailed.
    if (!settings_.journal) {
        return queued;
    }
    queued.link = common::contains_text(entry.row, "href");
    entry.list_row = list_row;
    entry.pictures = std::move(pictures);
    // submit runs under the shared file lock, so once stop() has held it exclusively and set the
    // flag no entry is queued; the lambda always returns true, so only a stop gives Stopped.
    if (!write_unless_stopped([&] {
            queued.ticket = settings_.journal->submit(std::move(entry));
            return true;
        })) {
        queued.result = AddResult::Stopped;
        return queued;
    }
    queued.result = AddResult::Added;
    return queued;
}

// any_link_ is atomic and only ever goes from false to true, so it is set outside the lock.
void GenerationRun::count_success(itemlist::RowKey key, bool link) {
    if (link) {
        any_link_ = true;
    }
    std::lock_guard lock(package_mutex_);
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
    // Derived, not counted: with total 10 and 7 successes, 3 failures, whatever kept those offers
    // from succeeding.
    failure_count_ = settings_.total - success_count_;
}

std::vector<itemlist::RowKey> GenerationRun::succeeded_rows() const {
    std::lock_guard lock(package_mutex_);
    return succeeded_rows_;
}

bool GenerationRun::stop() {
    {
        // Lock order: the file lock before the state lock (writers take only the file lock).
        std::unique_lock files(file_mutex_);
        std::lock_guard lock(state_mutex_);
        // begin_package_write sets writing_package_ under this same lock after checking stopped_,
        // so exactly one of the stop and the close wins.
        if (outcome_ != RunOutcome::Running || writing_package_) {
            return false;
        }
        stopped_ = true;
        outcome_ = RunOutcome::Stopped;
    }
    // Cancelled after both locks are released, so stop never waits on a worker blocked in a
    // request.
    requests_.cancel();
    // The offers queued before the stop are still made durable (a continued run need not fetch them
    // again), on the syncer's thread: a stop never waits for the disk. Nothing is queued after this.
    if (settings_.journal) {
        settings_.journal->end_syncer_without_waiting();
    }
    state_changed_.notify_all();
    { std::lock_guard lock(large_answer_mutex_); }
    large_answer_free_.notify_all();
    return true;
}

bool GenerationRun::take_large_answer_slot() {
    std::unique_lock lock(large_answer_mutex_);
    large_answer_free_.wait(lock, [&] { return !large_answer_taken_ || stopped_.load(); });
    if (stopped_.load()) {
        return false;
    }
    large_answer_taken_ = true;
    return true;
}

void GenerationRun::give_back_large_answer_slot() {
    {
        std::lock_guard lock(large_answer_mutex_);
        large_answer_taken_ = false;
    }
    large_answer_free_.notify_one();
}

bool GenerationRun::write_unless_stopped(const std::function<bool()>& write) {
    // Shared mode lets workers write pictures concurrently; stop's exclusive lock waits only for
    // writes already inside.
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

void GenerationRun::hold_package_lock(std::shared_ptr<PackageLock> lock) {
    std::lock_guard guard(state_mutex_);
    package_lock_ = std::move(lock);
}

void GenerationRun::release_package_lock() {
    std::lock_guard lock(state_mutex_);
    package_lock_.reset();
}

void GenerationRun::release_package_lock_once_synced() {
    std::shared_ptr<PackageLock> lock;
    {
        std::lock_guard guard(state_mutex_);
        // Moved out under the lock and handed over outside it; without a journal the run's
        // reference is simply dropped when this function ends.
        lock = std::move(package_lock_);
    }
    if (settings_.journal) {
        settings_.journal->hold_until_synced(std::move(lock));
    }
}

void GenerationRun::set_outcome(RunOutcome outcome) {
    std::lock_guard lock(state_mutex_);
    // A later outcome is ignored, but waiters are still woken since live_ may also have changed.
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
    // False means not closed in time, reported as Running even when an outcome is set but a worker
    // is still live.
    if (!state_changed_.wait_for(lock, timeout, [&] { return closed_locked(); })) {
        return RunOutcome::Running;
    }
    return outcome_;
}

}  // namespace quorvane::generation
