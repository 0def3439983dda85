/*
 * Runs the loopback test server: the constructor binds a kernel-chosen port and starts an accept
 * thread, which gives every accepted socket its own serving thread. Each serving thread splits the
 * byte stream into requests by the empty line and Content-Length, records each request under the
 * mutex before calling the handler, and writes the reply as its flags say. The destructor stops
 * the accept loop first, then shuts down the live sockets so blocked reads return, and joins every
 * serving thread.
 */
#include "raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace quorvane::transport::testing {
namespace {

// Lowercases a copy of the head so the header is found in any case; 17 is the length of the CR LF
// plus the lowercase header name and colon, so parsing starts at the value, and strtoull skips the
// space. A head without the header gives 0, an empty body.
std::size_t content_length(std::string_view head) {
    std::string lower(head);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

bool send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a peer that has gone return an error instead of raising
        // SIGPIPE, which would end the test process.
        ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace

RawReply reply_ok(std::string_view body, std::string_view headers, std::string_view status) {
    RawReply reply;
    // For example reply_ok("fine") gives a 200 OK status line, Content-Length: 4, no extra
    // headers, the empty line and the body.
    reply.bytes = "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\n" + std::string(headers) + "\r\n" + std::string(body);
    return reply;
}

RawServer::RawServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 128);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

RawServer::~RawServer() {
    stopping_ = true;
    acceptor_.join();
    ::close(listener_);
    // Threads are swapped out under the lock but joined outside it, because each serving thread
    // takes the same mutex on its way out and would block forever; the shutdown wakes threads
    // blocked in recv.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (int socket : sockets_) {
            ::shutdown(socket, SHUT_RDWR);
        }
        threads.swap(threads_);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

std::string RawServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<RawRequest> RawServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

RawRequest RawServer::last_request() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RawRequest{} : requests_.back();
}

void RawServer::accept_loop() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 20 ms poll lets the loop see stopping_ soon after the destructor sets it, instead of
        // blocking in accept.
        if (::poll(&waiting, 1, 20) <= 0) {
            continue;
        }
        int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) {
            continue;
        }
        int connection = ++connections_;
        std::lock_guard lock(mutex_);
        sockets_.push_back(socket);
        threads_.emplace_back([this, socket, connection] { serve(socket, connection); });
    }
}

void RawServer::serve(int socket, int connection) {
    std::string buffer;
    char chunk[65536];
    bool open = true;
    while (open && !stopping_) {
        std::size_t head_end;
        while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
            ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            // Gives up when the peer closes, on a read error, or once more than 8 MiB has piled up
            // without the end of a head.
            if (got <= 0 || buffer.size() > (8u << 20)) {
                open = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        if (!open) {
            break;
        }
        RawRequest request;
        request.connection = connection;
        request.head = buffer.substr(0, head_end + 4);
        buffer.erase(0, head_end + 4);
        std::size_t wanted = content_length(request.head);
        // Bytes past this body stay in the buffer as the start of the next request on the
        // connection.
        while (buffer.size() < wanted) {
            ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got <= 0) {
                open = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        request.body = buffer.substr(0, std::min(wanted, buffer.size()));
        buffer.erase(0, request.body.size());
        {
            // Recording before the handler runs lets tests see a request as soon as it has
            // arrived, even while its reply is held back.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        RawReply reply = handler_(request);
        if (reply.silent) {
            while (::recv(socket, chunk, sizeof chunk, 0) > 0) {
            }
            break;
        }
        if (!send_all(socket, reply.bytes)) {
            break;
        }
        if (reply.hold) {
            while (::recv(socket, chunk, sizeof chunk, 0) > 0) {
            }
            break;
        }
        if (reply.endless) {
            std::string filler(reply.trickle ? 1024 : 65536, 'x');
            while (!stopping_ && send_all(socket, filler)) {
                if (reply.trickle) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            break;
        }
        open = !reply.close;
    }
    ::shutdown(socket, SHUT_RDWR);
    // The socket leaves sockets_ under the lock before it is closed, so the destructor never shuts
    // down a number already handed to another socket.
    std::lock_guard lock(mutex_);
    std::erase(sockets_, socket);
    ::close(socket);
}

int thread_count() {
    int count = 0;
    // Counts the entries of the Linux per-thread directory of this process, one per thread.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

}  // namespace quorvane::transport::testing
