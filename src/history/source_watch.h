// The source watch: fetches every offer of the copy history again (its latest record) through the signed
// offer.get, five workers at a time, and compares what the supplier shows now with what was copied. It
// never downloads a picture and writes nothing itself: the front end stores the checks (CopyHistory::
// add_checks), prints or shows them and writes the report (watch_report.h).
//
// Threads. start() starts the workers; each check is told to the WatchReporter from the worker that made
// it, one report at a time (the watch holds a lock across the call, so the reporter needs none of its
// own but must not call back into the watch). pause() holds the requests not yet started (the run's
// pause gate); stop() cancels those in flight and lets the workers leave: an offer whose request was
// cancelled is not checked. wait() returns once every worker has left; the destructor stops and waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "credentials/credential_pool.h"
#include "history/copy_history.h"
#include "transport/request_group.h"
#include "transport/transport.h"

namespace quorvane::history {

inline constexpr int kWatchWorkers = 5;

// What a check found, in the order of precedence: a new price wins over a new quantity, which wins over a
// new title.
enum class CheckState { Unchanged, Price, Quantity, Title, Gone, Failed };
// "unchanged", "price", "quantity", "title", "gone", "failed".
std::string_view state_word(CheckState state);

struct OfferCheck {
    HistoryRecord record;  // the latest record: what was copied
    CheckState state = CheckState::Failed;
    // What the answer shows now (GBK); empty for a gone or failed offer.
    std::string price;
    std::string quantity;
    std::string title;

    // The old and the new value the state is about (a price or a quantity); empty for the others.
    std::string old_value() const;
    std::string new_value() const;
};

// Compares an offer's answer (its facts) with its record.
CheckState compare_with_record(const HistoryRecord& record, std::string_view price, std::string_view quantity,
                               std::string_view title);

class WatchReporter {
  public:
    virtual ~WatchReporter() = default;
    // One offer checked: `done` of `total` are.
    virtual void checked(const OfferCheck& check, int done, int total) = 0;
};

struct WatchSettings {
    credentials::CredentialPool credentials;
    std::string api_gateway;  // host[:port]
    int api_timeout_seconds = 90;
};

class SourceWatch {
  public:
    SourceWatch(WatchSettings settings, std::vector<HistoryRecord> offers, transport::Transport& transport,
                WatchReporter& reporter);
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    void start();
    void pause() { requests_.pause(); }
    void resume() { requests_.resume(); }
    bool paused() const { return requests_.paused(); }
    void stop();
    bool stopped() const { return stopped_.load(); }
    // Waits until every worker has left; true when it did within `timeout`.
    bool wait_for(std::chrono::milliseconds timeout);
    void wait();

    int total() const { return static_cast<int>(offers_.size()); }
    int done() const;
    // The checks made, in the order of the offers (an offer not checked, after a stop, is left out).
    std::vector<OfferCheck> results() const;

  private:
    void work(int worker_number);
    // Checks offer `index`; nothing when the request was cancelled (a stop).
    std::optional<OfferCheck> check(std::size_t index, int& credential);
    void report(std::size_t index, OfferCheck check);

    const WatchSettings settings_;
    const std::vector<HistoryRecord> offers_;
    transport::Transport& transport_;
    WatchReporter& reporter_;
    transport::RequestGroup requests_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};

    mutable std::mutex mutex_;
    std::condition_variable workers_left_;
    int live_workers_ = 0;
    int done_ = 0;
    std::vector<std::optional<OfferCheck>> results_;
    std::vector<std::thread> workers_;
};

}  // namespace quorvane::history
