// API-profile GETs of a 20 KB body from five threads over loopback, with the connection pool and without
// it: requests per second and the connections the server saw.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "transport/transport.h"

namespace {

using quorvane::transport::Transport;

constexpr int kWorkers = 5;
// One round is 1,000 requests: worker w takes w, w+5, w+10 and so on, which is 200 requests per
// worker.
constexpr int kRequestsPerRound = 1000;

// Loopback server returning a fixed 20 KB body. It records each distinct (client address, client
// port) pair it sees, so requests over one kept-alive connection count once. It listens on its own
// thread from construction until destruction.
class BodyServer {
  public:
    BodyServer() : body_(20 * 1024, 'b') {
        // Set high so the server itself does not close a reused connection after some number of
        // requests within a round.
        server_.set_keep_alive_max_count(100000);
        // Without it the server holds back the body until the client acknowledges the header bytes.
        server_.set_tcp_nodelay(true);
        server_.Get("/openapi/offer.get",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        {
                            std::lock_guard lock(mutex_);
                            // The handler runs on server threads while take_connections runs on
                            // the benchmark thread, so both take the mutex.
                            peers_.emplace(request.remote_addr, request.remote_port);
                        }
                        response.set_content(body_, "text/xml");
                    });
        // The port is bound before the listening thread starts, so address() is usable as soon as
        // the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~BodyServer() {
        // stop() ends the listen loop; without it the join below would not return.
        server_.stop();
        thread_.join();
    }
    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/openapi/offer.get?id=";
    }
    // Connections opened since the last call (each connection has its own client port).
    std::size_t take_connections() {
        std::lock_guard lock(mutex_);
        std::size_t count = peers_.size();
        // Clearing makes each call count only its own round. A pooled connection that lives on
        // into the next round is counted again there.
        peers_.clear();
        return count;
    }

  private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::set<std::pair<std::string, int>> peers_;
};

void BM_ApiGets(benchmark::State& state) {
    bool reuse = state.range(0) != 0;
    BodyServer server;
    // One Transport serves all five workers in every round, so a pool that is on can carry
    // connections from one round into the next.
    Transport transport{{.reuse_connections = reuse}};
    std::size_t connections = 0;
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int worker = 0; worker < kWorkers; ++worker) {
            workers.emplace_back([&, worker] {
                for (int i = worker; i < kRequestsPerRound; i += kWorkers) {
                    // A request counts as failed when its body is not exactly 20 KB long.
                    if (transport.fetch_api(server.address() + std::to_string(i)).body.size() != 20 * 1024) {
                        ++failures;
                    }
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        connections += server.take_connections();
    }
    state.counters["requests_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRequestsPerRound), benchmark::Counter::kIsRate);
    state.counters["connections_per_1000"] =
        benchmark::Counter(static_cast<double>(connections) / static_cast<double>(state.iterations()));
    state.counters["failures"] = benchmark::Counter(failures.load());
}

// Three rounds for each mode, in real time because the work is spread over threads that wait on
// the network.
BENCHMARK(BM_ApiGets)
    ->ArgName("reuse")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
