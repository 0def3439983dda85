// A small HTTP server on 127.0.0.1 for the transport tests, written on plain sockets so that a test
// controls every byte: exact request heads are recorded, connections are counted, and a reply can stay
// silent, stream without end or break off in the middle of a body.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvane::transport::testing {

struct RawRequest {
    std::string head;  // request line and header lines, up to and including the empty line
    std::string body;
    int connection = 0;  // 1 for the first accepted connection, and so on
};

struct RawReply {
    std::string bytes;     // sent as they are
    bool close = false;    // close the connection after sending
    bool silent = false;   // send nothing and hold the connection open until the client leaves
    bool hold = false;     // after `bytes`, send nothing more and hold the connection open likewise
    bool endless = false;  // after `bytes`, send filler until the client leaves
    bool trickle = false;  // with `endless`: one kilobyte every 10 ms instead of as fast as possible
};

// A complete response with a Content-Length; `headers` are extra lines, each ending in CR LF.
RawReply reply_ok(std::string_view body, std::string_view headers = {}, std::string_view status = "200 OK");

class RawServer {
  public:
    using Handler = std::function<RawReply(const RawRequest&)>;
    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string base() const;
    int connections() const { return connections_.load(); }
    std::vector<RawRequest> requests() const;
    RawRequest last_request() const;

  private:
    void accept_loop();
    void serve(int socket, int connection);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<RawRequest> requests_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// The number of threads of this process.
int thread_count();

}  // namespace quorvane::transport::testing
