// fetch_web_files: several plain file requests at once on the caller's own thread (a leased BatchLoop).
#include <chrono>
#include <cstdint>

#include "transport/batch_loop.h"
#include "transport/flight.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using Clock = std::chrono::steady_clock;

// The caller's own bound on a request on top of the network library's total time-out of 60 s.
constexpr std::chrono::seconds kWebFileBound{61};
// The longest poll round: a request past its bound is noticed within it.
constexpr std::chrono::milliseconds kRound{100};

// One request of the batch while it runs.
struct Running {
    std::size_t index = 0;
    std::shared_ptr<Transfer> transfer;
    std::uint64_t group_id = 0;
    Clock::time_point bound;
};

class WebFileBatch {
  public:
    WebFileBatch(std::vector<WebFile>& files, BatchLoop& loop, RequestGroup* group, CookieStore& cookies)
        : files_(files), loop_(loop), group_(group), cookies_(cookies) {}

    // Starts the request for files_[index]; false when the group was cancelled (nothing started).
    bool start(std::size_t index, std::shared_ptr<Transfer> transfer) {
        if (!transfer) {
            files_[index].status = RequestStatus::NotSent;
            return true;
        }
        Running run{index, std::move(transfer), 0, Clock::now() + kWebFileBound};
        if (group_) {
            BatchLoop* loop = &loop_;
            std::shared_ptr<Transfer> target = run.transfer;
            run.group_id = group_->enter([loop, target] {
                target->request_abort();
                loop->wake();
            });
            if (run.group_id == 0) {
                files_[index].status = RequestStatus::Cancelled;
                return false;
            }
        }
        if (!loop_.start(*run.transfer)) {
            end(run, false);
            return true;
        }
        running_.push_back(std::move(run));
        return true;
    }

    bool empty() const { return running_.empty(); }
    std::size_t size() const { return running_.size(); }

    // One round: ends the requests that were aborted or passed their bound, then drives the others.
    void drive() {
        const auto now = Clock::now();
        for (std::size_t i = 0; i < running_.size();) {
            Transfer& transfer = *running_[i].transfer;
            const bool late = now >= running_[i].bound;
            if (transfer.abort_requested() || late) {
                loop_.remove(transfer);
                end(running_[i], late);
                running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (running_.empty()) {
            return;
        }
        for (Transfer* done : loop_.drive(kRound)) {
            for (std::size_t i = 0; i < running_.size(); ++i) {
                if (running_[i].transfer.get() == done) {
                    end(running_[i], false);
                    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        }
    }

    // Leaving early (an exception cannot pass the loop, but a caller's scope can end): nothing stays in
    // the network library.
    ~WebFileBatch() {
        for (Running& run : running_) {
            loop_.remove(*run.transfer);
            end(run, false);
        }
    }

  private:
    void end(Running& run, bool timed_out) {
        if (group_ && run.group_id != 0) {
            group_->leave(run.group_id);
        }
        cookies_.note_possible_change();
        WebFile& file = files_[run.index];
        Transfer& transfer = *run.transfer;
        file.status = timed_out ? RequestStatus::TimedOut : finished_transfer_status(transfer);
        if (!timed_out && file.status == RequestStatus::Completed) {
            file.http_status = transfer.response_code();
            file.body = transfer.take_body();
        }
    }

    std::vector<WebFile>& files_;
    BatchLoop& loop_;
    RequestGroup* group_;
    CookieStore& cookies_;
    std::vector<Running> running_;
};

}  // namespace

std::vector<WebFile> Transport::fetch_web_files(const std::vector<std::string>& addresses,
                                                RequestGroup* group, std::size_t parallel) {
    std::vector<WebFile> files(addresses.size());
    BatchLoopPool::Lease loop = batches_->lease();
    if (!loop) {
        for (WebFile& file : files) {
            file.status = RequestStatus::Failed;
        }
        return files;
    }
    WebFileBatch batch(files, *loop, group, *cookies_);
    std::size_t next = 0;
    bool cancelled = false;
    while ((next < files.size() && !cancelled) || !batch.empty()) {
        while (next < files.size() && !cancelled && batch.size() < std::max<std::size_t>(parallel, 1)) {
            if (group && group->paused()) {
                // Nothing new starts while paused; with nothing in flight the caller waits at the gate.
                if (!batch.empty()) {
                    break;
                }
                if (!group->wait_while_paused()) {
                    cancelled = true;
                    break;
                }
            }
            cancelled = !batch.start(next, make_web_file_transfer(addresses[next]));
            ++next;
        }
        batch.drive();
    }
    for (; next < files.size(); ++next) {
        files[next].status = RequestStatus::Cancelled;
    }
    return files;
}

}  // namespace quorvane::transport
