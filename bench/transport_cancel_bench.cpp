// Cancel while data flows: 50 picture downloads receiving at once (each up to 8 MB/s, together more
// than loopback carries on a small machine), then the request group is cancelled; the time from cancel()
// to each call's return, as p50 and max over the rounds.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "transport/transport.h"

namespace {

using quorvane::transport::RequestGroup;
using quorvane::transport::RequestStatus;
using quorvane::transport::Transport;
using Clock = std::chrono::steady_clock;

// Downloads started at once in each round. The server's pool has kTransfers + 8 threads, so every
// stream gets a thread at the same time.
constexpr int kTransfers = 50;

// Each GET streams 16 KB chunks with a 2 ms sleep before each one, about 8 MB/s per stream, until
// a write fails. started counts every stream ever begun; streaming counts those whose end callback
// has not yet run.
class StreamingServer {
  public:
    StreamingServer() : chunk_(16 * 1024, 's') {
        server_.new_task_queue = [] { return new httplib::ThreadPool(kTransfers + 8); };
        server_.Get("/stream", [this](const httplib::Request&, httplib::Response& response) {
            ++streaming_;
            ++started_;
            response.set_chunked_content_provider(
                "application/octet-stream",
                [this](std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    // The stream continues while writes succeed. Once the client is gone the write
                    // fails, the stream ends, and the end callback decrements streaming.
                    return sink.write(chunk_.data(), chunk_.size());
                },
                [this](bool) { --streaming_; });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StreamingServer() {
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }
    int streaming() const { return streaming_.load(); }
    int started() const { return started_.load(); }

  private:
    std::string chunk_;
    std::atomic<int> streaming_{0};
    std::atomic<int> started_{0};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The server and Transport live for all rounds. Each round uses a new RequestGroup, so one round's
// cancel does not reach the next.
void BM_CancelWhileStreaming(benchmark::State& state) {
    StreamingServer server;
    Transport transport;
    std::vector<double> latencies_ms;
    int not_cancelled = 0;
    int rounds = 0;
    for (auto _ : state) {
        RequestGroup group;
        std::vector<Clock::time_point> returned(kTransfers);
        // Preset to Completed, so any slot not set to Cancelled is counted as not cancelled below.
        std::vector<RequestStatus> statuses(kTransfers, RequestStatus::Completed);
        std::vector<std::thread> callers;
        for (int i = 0; i < kTransfers; ++i) {
            callers.emplace_back([&, i] {
                transport.read_web_file(server.address(), &group, &statuses[i]);
                returned[i] = Clock::now();
            });
        }
        // started never resets, so round r waits for 50 × (r + 1) streams in total. For example,
        // the second round waits for 100.
        while (server.started() < kTransfers * (rounds + 1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Gives every connection time to have data in flight before the cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Taken just before cancel(), so each latency covers the cancel call itself and the time
        // until the caller returns.
        Clock::time_point cancelled_at = Clock::now();
        group.cancel();
        for (std::thread& caller : callers) {
            caller.join();
        }
        for (int i = 0; i < kTransfers; ++i) {
            if (statuses[i] != RequestStatus::Cancelled) {
                ++not_cancelled;  // ended before the cancel
                continue;
            }
            latencies_ms.push_back(
                std::chrono::duration<double, std::milli>(returned[i] - cancelled_at).count());
        }
        ++rounds;
        // Waits until the server has ended every stream, so the next round starts with no streams
        // left over from this one.
        while (server.streaming() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    // Ten rounds of 50 give up to 500 latencies, and index size/2 is the median of the sorted
    // values, for example index 250 of 500.
    state.counters["cancel_p50_ms"] = latencies_ms[latencies_ms.size() / 2];
    state.counters["cancel_max_ms"] = latencies_ms.back();
    state.counters["not_cancelled"] = not_cancelled;
}

// Ten rounds, measured in real time because the callers block on sockets.
BENCHMARK(BM_CancelWhileStreaming)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
