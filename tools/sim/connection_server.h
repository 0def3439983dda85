// An HTTP/1.1 server on 127.0.0.1 that keeps idle keep-alive connections out of its worker threads.
//
// Request parsing, routing and response writing are cpp-httplib's (this class is an httplib::Server, so
// routes are registered with Get/Post as usual). Connections are owned here instead: one poller thread
// accepts them, watches the idle ones with epoll and reads their request heads, and a connection occupies
// a worker thread only once a whole request head has arrived, while that request is answered. So neither
// idle keep-alive clients nor clients that send their head slowly can starve a new one, however small the
// pool; a head that does not arrive whole within `head_timeout` of its first byte ends its connection.
// Handlers may reach their own connection through `current_connection()` to write raw bytes or drop it (for
// simulated network faults).
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace quorvane::sim {

struct ServerTuning {
    std::size_t worker_threads = 128;
    std::chrono::seconds keep_alive_timeout{300};
    std::chrono::seconds read_timeout{30};
    std::chrono::milliseconds head_timeout{5000};
    std::chrono::seconds write_timeout{30};
};

// The connection a handler is serving, valid on the handler's thread during the handler call.
class ConnectionHandle {
  public:
    // Sends bytes directly on the socket, bypassing the response that httplib would write. Returns false
    // when the socket refused them.
    bool send_raw(std::string_view bytes);
    // Ends the connection once the handler returns; nothing further is written on it.
    void abandon() { abandoned_ = true; }
    // Like abandon, but the connection ends with a reset (RST) instead of an orderly close.
    void abandon_with_reset() {
        abandoned_ = true;
        reset_ = true;
    }
    bool abandoned() const { return abandoned_; }
    // True for the first call on this connection only (to count connections by the host they serve).
    bool take_first_request() {
        const bool first = !seen_request_;
        seen_request_ = true;
        return first;
    }
    // True once the client has closed its side or the connection broke.
    bool peer_closed() const;
    int fd() const { return fd_; }

  private:
    friend class ConnectionServer;
    explicit ConnectionHandle(int fd) : fd_(fd) {}
    int fd_;
    bool abandoned_ = false;
    bool reset_ = false;
    bool seen_request_ = false;
};

// Null outside a handler.
ConnectionHandle* current_connection();

class ConnectionServer : public httplib::Server {
  public:
    explicit ConnectionServer(ServerTuning tuning);
    ~ConnectionServer() override;

    // Binds 127.0.0.1:`port` (0 picks a free port). Returns the bound port, or -1.
    int bind_loopback(int port);
    // Serves until stop_serving(); returns false when the server was not bound.
    bool serve();
    // Makes serve() close every connection and return. Callable from any thread, not from a signal
    // handler (it takes a lock).
    void stop_serving();
    // Called once for each accepted connection, on the worker thread, before its first request.
    std::function<void()> on_new_connection;
    // Sleeps for `duration`, or less when stop_serving() is called meanwhile. True when stopping.
    bool wait_unless_stopped(std::chrono::milliseconds duration);

    std::uint64_t bytes_sent() const { return bytes_sent_.load(); }
    std::uint64_t connections_accepted() const { return connections_accepted_.load(); }

  private:
    struct Connection;
    class Stream;

    void accept_pending();
    void serve_connection(Connection* connection);
    void close_connection(Connection* connection);
    void close_idle_connections();
    // On the poller: reads what a connection at rest has sent; hands it to a worker once a whole request
    // head is buffered, closes it when the client left.
    void read_head(Connection* connection, httplib::ThreadPool& pool);

    ServerTuning tuning_;
    int listen_fd_ = -1;
    int epoll_fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex connections_mutex_;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    std::mutex stop_mutex_;
    std::condition_variable stop_signal_;
    std::atomic<std::uint64_t> bytes_sent_{0};
    std::atomic<std::uint64_t> connections_accepted_{0};
};

}  // namespace quorvane::sim
