// RequestGroup: the requests of one generation run, which can be paused and stopped together.
//
// Every request made with a group first passes its pause gate (wait_while_paused) and then registers
// itself while it is in flight. cancel() aborts every registered request from any thread; each of them
// returns within 100 ms, and no request of the group starts afterwards. Pausing holds back requests that
// have not started yet; a request already in flight runs on, and the time a request spends held at the
// gate never counts toward its time-out, because its time-out starts only once it has passed.
// Thread-safe; no lock is held while a request waits on the network.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace quorvane::transport {

class RequestGroup {
  public:
    RequestGroup() = default;
    RequestGroup(const RequestGroup&) = delete;
    RequestGroup& operator=(const RequestGroup&) = delete;

    // Aborts every request in flight and refuses new ones. Lasting: a cancelled group stays cancelled.
    void cancel();
    bool cancelled() const;

    void pause();
    void resume();
    bool paused() const;

    // Blocks while the group is paused. False when the group is (or becomes) cancelled.
    bool wait_while_paused();

    // For the transport: registers the abort of a request in flight. Returns 0 (and registers nothing)
    // when the group is cancelled; otherwise an id for leave().
    std::uint64_t enter(std::function<void()> abort);
    void leave(std::uint64_t id);

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    bool paused_ = false;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, std::function<void()>> in_flight_;
};

}  // namespace quorvane::transport
