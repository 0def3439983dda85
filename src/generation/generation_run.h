// GenerationRun: one run of package generation, shared by the window thread and the run's five workers
// through a shared pointer. At start it takes by value everything the workers read (credentials,
// endpoint, time-out, package folder and path, format, picture failure mode, the keys of its list rows),
// so later changes on the window (the "更改" button, the settings page, a new run) never reach a running
// run; the only settings the workers read live are the option values they point at (settings::Options:
// the description-picture boxes, and at the close the link handling).
//
// Shared state: the row claim and the finish count are atomic; the success count and the keys of the rows
// whose offers succeeded are guarded by one lock, never held across a report or a request. The package
// rows are not kept in memory: each offer that succeeds is appended to the run journal (run_journal.h),
// and the close writes the package from it.
//
// A continued run (one whose journal an earlier, unfinished run left) counts the journal's offers as
// succeeded in this run: they take row numbers 1 to `resumed`, its own rows follow. The run's RequestGroup
// pauses and cancels its requests. A stopped run stays stopped; its workers unwind on their own, never
// touching a later run.
//
// Stop takes effect at one instant for both kinds of effect a worker has: reports are checked against the
// stop flag on the reporter's thread, where stop sets it (GuardedReporter), and file writes are checked
// under the run's file lock, which stop takes to set the flag. The close of the run passes the same
// instant once, when it starts writing the package: from then on stop has no effect and the close runs
// to its end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "credentials/credential_pool.h"
#include "generation/copied_offer.h"
#include "generation/offer_record.h"
#include "generation/package_lock.h"
#include "generation/package_writer.h"
#include "generation/run_journal.h"
#include "itemlist/item_list.h"
#include "listing/busy_state.h"
#include "settings/options.h"
#include "settings/price_rule.h"
#include "transport/request_group.h"

namespace quorvane::generation {

inline constexpr int kWorkerCount = 5;
// An API answer larger than this is turned into its row while its worker holds the run's large-answer
// slot: one such answer at a time, so a run's memory stays bounded whatever the answers hold.
inline constexpr std::size_t kLargeAnswerBytes = std::size_t{1} << 20;

enum class RunOutcome {
    Running,
    Written,      // the run closed and the package file was written
    WriteFailed,  // the run closed but the package file could not be written
    Stopped,      // the run was stopped: no package file, no row removed
};

class GenerationRun {
  public:
    struct Settings {
        credentials::CredentialPool credentials;
        std::string api_gateway;  // host[:port]
        int api_timeout_seconds = 90;
        settings::PackageFormat format = settings::PackageFormat::TaobaoAssistant5;
        settings::PriceRule price_rule;  // applied to every row's prices; off by default
        settings::TitleRule title_rule;  // applied to every row's title and description; off by default
        settings::PictureFailureMode picture_failure_mode = settings::PictureFailureMode::KeepAddress;
        // Each picture fetched once and an offer's pictures several at a time (picture_prefetch.h).
        bool fast_pictures = false;
        std::string package_folder;  // GBK path without a trailing "/"
        std::string package_path;    // GBK path of the package file
        int total = 0;               // offers of the run: those continued from the journal and `rows`
        // The list rows to process, in order (row number resumed + n is rows[n - 1]), and the list they are
        // read from and that the close removes the successful ones from. `items` may be null (tests).
        std::vector<itemlist::RowKey> rows;
        itemlist::ItemList* items = nullptr;
        // The live option values (AppState::options, alive for the whole process). May be null (tests):
        // then no description picture is downloaded and links are replaced.
        const settings::Options* options = nullptr;
        // The process's busy flags (AppState::busy, alive for the whole process); the close of the run
        // clears generation_running. May be null (tests).
        listing::BusyState* busy = nullptr;
        // The run journal the successful offers go to; null (tests): an offer cannot succeed.
        std::shared_ptr<RunJournal> journal;
        // Offers an unfinished earlier run left in the journal, counted as succeeded in this run, and the
        // list rows they came from (removed by the close with the run's own).
        int resumed = 0;
        std::vector<itemlist::RowKey> resumed_rows;
        // Whether a row of the journal holds "href" (the close's hyperlink pass then has work).
        bool resumed_links = false;
        // Whether the close removes the journal (RunInputs::close_removes_journal); the close then also
        // releases the package's lock.
        bool close_removes_journal = true;
        // Where the close reports the package's offers once it is durable (RunInputs::copied_offers);
        // null: nobody records them, and the journal keeps no copy facts.
        std::shared_ptr<CopiedOffersSink> copied_offers;
    };

    enum class AddResult {
        Added,
        TooLarge,       // the row is longer than kMaximumRowBytes
        JournalFailed,  // the journal could not be written or synced
        Stopped,        // the run was stopped: nothing was written
    };

    explicit GenerationRun(Settings settings);
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    const Settings& settings() const { return settings_; }
    int total() const { return settings_.total; }
    transport::RequestGroup& requests() { return requests_; }

    // The next row number (1-based); greater than total() once every row has been handed out.
    int claim_row() { return ++next_row_; }
    // Counts a worker that left its loop; true for exactly one caller, the fifth.
    bool finish_worker() { return ++finished_workers_ == kWorkerCount; }

    // The key of row number `row` (1-based); 0, a key no row has, when the run has no such row.
    itemlist::RowKey row_key(int row) const;

    // An offer handed to the journal: Added with the ticket of its record, which counts (count_success)
    // once the ticket says the record is durable.
    struct QueuedSuccess {
        AddResult result = AddResult::JournalFailed;
        std::shared_ptr<const JournalTicket> ticket;
        bool link = false;  // its row holds "href"
    };
    // Builds the offer's package row and queues it for the journal's next grouped sync with its list row
    // and pictures, unless the run was stopped. `too_large_prices`, when given, gets the count of the
    // offer's prices the price rule left as they were because their result would pass 100,000,000 yuan.
    // With a copied-offers sink the record also keeps `copied` (its offer id, address, source price and
    // quantity as the worker read them), completed here with the title and price as the row has them.
    QueuedSuccess queue_success(OfferRecord record, const std::string& list_row,
                                std::vector<std::string> pictures, int* too_large_prices = nullptr,
                                std::optional<CopiedOffer> copied = std::nullopt);
    // Counts a success whose record is durable and remembers its list row.
    void count_success(itemlist::RowKey key, bool link);
    int success_count() const;
    int failure_count() const;
    // Sets failure = total - success; called once by the closing worker.
    void count_failures();
    // The keys of the list rows whose offers succeeded, in the order they succeeded.
    std::vector<itemlist::RowKey> succeeded_rows() const;
    // Whether a package row of the run (or of the journal it continued) holds "href".
    bool any_link() const { return any_link_.load(); }
    // Offers whose last log line was written (for progress displays).
    int processed_count() const { return processed_.load(); }
    void count_processed() { ++processed_; }

    // Stops the run: cancels its requests (in flight ones end within 100 ms) and makes every worker leave
    // without a further surface call or file. Waits for nothing but a picture file being written at that
    // moment (never for a surface call or a request). False, and no effect, when the run had already
    // stopped or its close had started writing the package.
    bool stop();
    bool stopped() const { return stopped_.load(); }

    // Carries out a file-system effect of a worker (a picture file, an offer's picture folder) unless the
    // run is stopped, as one step with the check: once stop() has returned, none is carried out. False
    // when stopped or when `write` fails. `write` must make no surface call.
    bool write_unless_stopped(const std::function<bool()>& write);
    // The close's point of no return, right before the package is written: false when the run was
    // stopped; otherwise stop() has no effect from then on.
    bool begin_package_write();
    // True once the close has passed begin_package_write.
    bool package_write_begun() const;

    // The large-answer slot (kLargeAnswerBytes): waits until no other worker holds it; false, and not held,
    // once the run is stopped.
    bool take_large_answer_slot();
    void give_back_large_answer_slot();

    // Worker bookkeeping: a worker is counted live from before its thread starts until its last access to
    // the transport and the surface is over.
    void worker_starting();
    void worker_left();
    int live_workers() const;
    // The lock of the package (package_lock.h), held from the start until release_package_lock: another
    // run of the package may start once it is released, when the run's files are final (the end of its
    // close, or after a stop).
    void hold_package_lock(std::shared_ptr<PackageLock> lock);
    void release_package_lock();
    // release_package_lock for a stopped run: the lock goes once the journal's syncer has written what
    // was queued before the stop, without waiting for it here.
    void release_package_lock_once_synced();
    // Records how the run closed (only the first outcome counts).
    void set_outcome(RunOutcome outcome);
    RunOutcome outcome() const;
    // Blocks until the run has closed or stopped and no worker is live; the program waits on this before
    // it destroys the transport or the surface. Returns the outcome.
    RunOutcome wait_closed();
    // As wait_closed, at most `timeout`; Running when the run has not closed by then.
    RunOutcome wait_closed_for(std::chrono::milliseconds timeout);

  private:
    bool closed_locked() const { return outcome_ != RunOutcome::Running && live_ == 0; }

    const Settings settings_;
    const ListingRules rules_;  // the settings' price and title rules, the banned words prepared once
    transport::RequestGroup requests_;
    std::atomic<int> next_row_{0};
    std::atomic<int> finished_workers_{0};
    std::atomic<int> processed_{0};
    std::atomic<bool> stopped_{false};
    // Held shared by each file write with its check of stopped_, and exclusively by stop() to set it.
    std::shared_mutex file_mutex_;

    std::atomic<bool> any_link_{false};

    mutable std::mutex package_mutex_;
    int success_count_ = 0;
    int failure_count_ = 0;
    std::vector<itemlist::RowKey> succeeded_rows_;

    std::mutex large_answer_mutex_;
    std::condition_variable large_answer_free_;
    bool large_answer_taken_ = false;

    mutable std::mutex state_mutex_;
    std::condition_variable state_changed_;
    RunOutcome outcome_ = RunOutcome::Running;
    std::shared_ptr<PackageLock> package_lock_;
    bool writing_package_ = false;
    int live_ = 0;
};

}  // namespace quorvane::generation
