/*
 * Runs the source watch. start() launches kWatchWorkers threads, and each takes the next offer
 * index from the shared atomic next_, checks it and reports it. check() tries the credentials in
 * turn until an answer tells the offer's state, then compares the fresh facts with the record.
 * report() stores each result at its offer's own index under mutex_ and tells the reporter.
 * live_workers_ and workers_left_ let wait() and wait_for() learn when all workers have left, and
 * the destructor stops and waits so no thread outlives the watch.
 */
#include "history/source_watch.h"

#include "generation/copied_offer.h"
#include "generation/offer_extraction.h"
#include "generation/offer_fetch.h"
#include "xml/xml_document.h"

namespace quorvane::history {

// Gives the words stored in the checks table. Failed leaves the switch by break, so any value
// outside the enum also reads as "failed".
std::string_view state_word(CheckState state) {
    switch (state) {
        case CheckState::Unchanged:
            return "unchanged";
        case CheckState::Price:
            return "price";
        case CheckState::Quantity:
            return "quantity";
        case CheckState::Title:
            return "title";
        case CheckState::Gone:
            return "gone";
        case CheckState::Failed:
            break;
    }
    return "failed";
}

// Only Price and Quantity carry a pair of values: the old one from the record and the new one from
// the check, for example source_price "12.50" against price "13.00".
std::string OfferCheck::old_value() const {
    return state == CheckState::Price      ? record.offer.source_price
           : state == CheckState::Quantity ? record.offer.quantity
                                           : std::string();
}

std::string OfferCheck::new_value() const {
    return state == CheckState::Price ? price : state == CheckState::Quantity ? quantity : std::string();
}

// Tests in order of precedence, so a changed price hides a changed quantity or title. The texts
// must be cut as the record's were, and check() does this before calling.
CheckState compare_with_record(const HistoryRecord& record, std::string_view price, std::string_view quantity,
                               std::string_view title) {
    if (price != record.offer.source_price) {
        return CheckState::Price;
    }
    if (quantity != record.offer.quantity) {
        return CheckState::Quantity;
    }
    return title != record.offer.title ? CheckState::Title : CheckState::Unchanged;
}

SourceWatch::SourceWatch(WatchSettings settings, std::vector<HistoryRecord> offers,
                         transport::Transport& transport, WatchReporter& reporter)
    : settings_(std::move(settings)),
      offers_(std::move(offers)),
      transport_(transport),
      reporter_(reporter),
      results_(offers_.size()) {}

SourceWatch::~SourceWatch() {
    stop();
    wait();
}

void SourceWatch::start() {
    std::lock_guard lock(mutex_);
    for (int number = 1; number <= kWatchWorkers; ++number) {
        // The count is raised under the lock before each thread starts, so a later wait() cannot
        // see zero before a worker has run.
        ++live_workers_;
        workers_.emplace_back([this, number] { work(number); });
    }
}

void SourceWatch::stop() {
    // stopped_ ends the workers' loops. Cancelling the request group ends the requests in flight,
    // which check() then sees as Cancelled.
    stopped_ = true;
    requests_.cancel();
}

bool SourceWatch::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return workers_left_.wait_for(lock, timeout, [&] { return live_workers_ == 0; });
}

void SourceWatch::wait() {
    {
        std::unique_lock lock(mutex_);
        workers_left_.wait(lock, [&] { return live_workers_ == 0; });
    }
    for (std::thread& worker : workers_) {
        // The joinable test lets a second wait(), such as the destructor's after an explicit one,
        // pass threads already joined.
        if (worker.joinable()) {
            worker.join();
        }
    }
}

int SourceWatch::done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

std::vector<OfferCheck> SourceWatch::results() const {
    std::lock_guard lock(mutex_);
    std::vector<OfferCheck> checks;
    for (const auto& result : results_) {
        if (result) {
            checks.push_back(*result);
        }
    }
    return checks;
}

void SourceWatch::work(int worker_number) {
    // Each worker starts at its own credential, as a run's workers do, and moves on after an error answer.
    int credential = worker_number - 1;
    while (!stopped_ && requests_.wait_while_paused()) {
        // The fetch-and-increment hands each index to exactly one worker. An index past the end
        // makes the worker leave.
        const std::size_t index = next_++;
        if (index >= offers_.size()) {
            break;
        }
        std::optional<OfferCheck> result = check(index, credential);
        // No result means a cancel or a stop. The offer's slot stays empty, so results() leaves it
        // out.
        if (!result) {
            break;
        }
        report(index, std::move(*result));
    }
    std::lock_guard lock(mutex_);
    // The leave is counted under the lock and then notified, so wait() and wait_for() wake when
    // the last worker goes.
    --live_workers_;
    workers_left_.notify_all();
}

// `credential` belongs to the worker and carries over from offer to offer. For example, worker 5
// with three credentials starts at 4, uses 4 % 3 = 1, and after an error moves to (4 + 1) % 3 = 2.
std::optional<OfferCheck> SourceWatch::check(std::size_t index, int& credential) {
    OfferCheck result;
    result.record = offers_[index];
    const std::size_t pool = settings_.credentials.size();
    if (pool == 0) {
        return result;  // failed: nothing to sign with
    }
    const generation::OfferFetch fetch{settings_.api_gateway, settings_.api_timeout_seconds, &requests_};
    xml::XmlDocument document;
    // Every credential once, as a run retries an offer: an error answer or no answer moves on to the next.
    for (std::size_t attempt = 0; attempt < pool; ++attempt) {
        const auto& pair = settings_.credentials[static_cast<std::size_t>(credential) % pool];
        transport::HttpResult answer =
            generation::fetch_offer_answer(transport_, fetch, result.record.offer.offer_id, pair);
        // A cancelled request or a stop ends the check with nothing even if an answer arrived, so
        // no half-made check is reported.
        if (answer.status == transport::RequestStatus::Cancelled || stopped_) {
            return std::nullopt;
        }
        document.load(answer.body, true, true);
        // Only a completed request is classified. Any other status counts as an error answer and
        // moves on to the next credential.
        const generation::OfferAnswer kind = answer.status == transport::RequestStatus::Completed
                                                 ? generation::classify_offer_answer(document)
                                                 : generation::OfferAnswer::Error;
        if (kind == generation::OfferAnswer::Gone) {
            result.state = CheckState::Gone;
            return result;
        }
        if (kind == generation::OfferAnswer::Offer) {
            // Cut as the record's texts were, so a long title compares as it was recorded.
            const generation::OfferFacts facts = generation::read_offer_facts(document);
            result.price = generation::capped_copied_text(facts.price);
            result.quantity = generation::capped_copied_text(facts.quantity);
            result.title = generation::capped_copied_text(generation::offer_title(document));
            result.state = compare_with_record(result.record, result.price, result.quantity, result.title);
            return result;
        }
        credential = (credential + 1) % static_cast<int>(pool);
    }
    // Every credential gave an error or no answer, so the result keeps its default Failed state
    // and empty texts.
    return result;
}

void SourceWatch::report(std::size_t index, OfferCheck check) {
    std::lock_guard lock(mutex_);
    // done_ is raised and the slot filled in the same locked step as the call, so the `done` the
    // reporter gets always matches the results stored so far.
    ++done_;
    results_[index] = std::move(check);
    reporter_.checked(*results_[index], done_, total());
}

}  // namespace quorvane::history
