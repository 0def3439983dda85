/*
 * The poller thread accepts loopback connections, keeps each one at rest under a one-shot epoll
 * registration, and buffers what it sends until a whole request head is present; only then is the
 * connection marked in service and queued on httplib's thread pool. The worker runs httplib's
 * process_request over a Stream that reads from that buffer before the socket, keeps going while
 * further whole heads are already buffered, then re-arms the registration or closes the
 * connection. connections_mutex_ guards the map, the in_service flags and the epoll changes made
 * from workers. A periodic sweep drops connections idle past keep_alive_timeout or with a late
 * head, and stop_serving wakes the poller through an eventfd.
 */
#include "connection_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::sim {

namespace {

// Set by serve_connection for the whole of a worker's request loop and cleared after it, so
// handlers running on that thread reach their own connection.
thread_local ConnectionHandle* tls_current_connection = nullptr;

// A head longer than this goes to a worker as it is; httplib refuses it there.
constexpr std::size_t kLongestHead = 64 * 1024;

// Waits until the socket is ready for `events` or the time-out passes.
bool wait_for_socket(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd entry{fd, events, 0};
    for (;;) {
        // EINTR restarts the wait with the full time-out again. A hang-up or error also counts as
        // ready, since poll reports those unasked; the caller's recv then sees the end or the
        // error.
        const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0;
    }
}

// Leaves ip and port untouched when the lookup fails; reads the address as IPv4, matching the
// AF_INET listener.
void address_of(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                            : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0) {
        return;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    ip = text;
    port = ntohs(address.sin_port);
}

}  // namespace

ConnectionHandle* current_connection() {
    return tls_current_connection;
}

// Loops over partial sends until every byte is out. Accepted sockets are blocking, so this waits
// for buffer space. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. These bytes
// are not added to bytes_sent().
bool ConnectionHandle::send_raw(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool ConnectionHandle::peer_closed() const {
    pollfd entry{fd_, POLLRDHUP, 0};
    // Zero time-out: only checks, never waits. Plain readable data gives false; only a read
    // hang-up, hang-up or error gives true.
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// httplib's view of one connection: buffered reads, writes that stop once a handler abandoned the
// connection, and a count of the bytes sent.
class ConnectionServer::Stream final : public httplib::Stream {
  public:
    Stream(int fd, const ServerTuning& tuning, const ConnectionHandle& handle,
           std::atomic<std::uint64_t>& sent)
        : fd_(fd), tuning_(tuning), handle_(handle), bytes_sent_(sent) {}

    bool has_buffered() const { return position_ < pending_.size(); }
    // True when the buffered bytes hold a whole request head (or more than any head may be).
    bool has_whole_head() const {
        std::string_view buffered = std::string_view(pending_).substr(position_);
        // A head ends at the blank line "\r\n\r\n". An oversized buffer also counts as whole so a
        // worker takes it and httplib rejects it, rather than the poller buffering without limit.
        return buffered.find("\r\n\r\n") != std::string_view::npos || buffered.size() >= kLongestHead;
    }
    // Appends what the socket holds without waiting. False when the client closed or the socket broke.
    bool take_available() {
        // Drops the bytes httplib already consumed, so pending_ holds only unread data from offset
        // 0.
        pending_.erase(0, position_);
        position_ = 0;
        char chunk[16384];
        for (;;) {
            // MSG_DONTWAIT because the socket itself is blocking; the poller must never sit in
            // recv.
            const ssize_t received = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
            if (received > 0) {
                pending_.append(chunk, static_cast<std::size_t>(received));
                // Stops reading once the head limit is reached; the rest stays in the socket for
                // the worker.
                if (pending_.size() >= kLongestHead) {
                    return true;
                }
                continue;
            }
            if (received < 0 && errno == EINTR) {
                continue;
            }
            // Ran dry (EAGAIN) means still open and gives true; 0 (orderly close) or any other
            // error gives false.
            return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    bool is_readable() const override {
        // Buffered bytes count as readable without touching the socket, so a pipelined request is
        // seen at once.
        return has_buffered() || wait_for_socket(fd_, POLLIN, tuning_.read_timeout);
    }
    bool is_writable() const override {
        // Once a handler abandoned the connection, every write fails, so httplib sends nothing
        // more on it.
        return !handle_.abandoned() && wait_for_socket(fd_, POLLOUT, tuning_.write_timeout);
    }

    // Serves pending_ first; only when it is used up does it block on the socket, up to
    // read_timeout. It returns -1 on time-out and 0 at end of stream. Example: 100 bytes pending,
    // httplib asks 40: returns 40 and position_ becomes 40.
    ssize_t read(char* ptr, size_t size) override {
        if (!has_buffered()) {
            if (!wait_for_socket(fd_, POLLIN, tuning_.read_timeout)) {
                return -1;
            }
            ssize_t received;
            do {
                received = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            } while (received < 0 && errno == EINTR);
            if (received <= 0) {
                return received;
            }
            position_ = 0;
            // Replacing pending_ is fine here because it was fully consumed (position_ equalled
            // its size).
            pending_.assign(buffer_.data(), static_cast<std::size_t>(received));
        }
        const std::size_t count = std::min(size, pending_.size() - position_);
        std::copy_n(pending_.data() + position_, count, ptr);
        position_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        ssize_t sent;
        do {
            // One send per call; a partial write is returned so httplib sends the remainder.
            sent = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        if (sent > 0) {
            bytes_sent_ += static_cast<std::uint64_t>(sent);
        }
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(fd_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(fd_, false, ip, port);
    }
    socket_t socket() const override { return fd_; }

  private:
    int fd_;
    const ServerTuning& tuning_;
    const ConnectionHandle& handle_;
    std::atomic<std::uint64_t>& bytes_sent_;
    // Scratch space for the blocking reads in read(); take_available uses its own stack chunk.
    std::array<char, 16384> buffer_{};
    std::string pending_;  // bytes received and not yet read by httplib, from position_ on
    std::size_t position_ = 0;
};

struct ConnectionServer::Connection {
    // handle is declared before stream and members are built in declaration order, so the
    // reference Stream keeps to handle points at a constructed object.
    Connection(int fd, const ServerTuning& tuning, std::atomic<std::uint64_t>& sent)
        : handle(fd), stream(fd, tuning, handle, sent) {}
    ConnectionHandle handle;
    Stream stream;
    // Makes on_new_connection fire only for the first request this connection hands to a worker.
    bool fresh = true;
    bool in_service = false;  // handed to a worker; the poller leaves it alone
    std::chrono::steady_clock::time_point last_active = std::chrono::steady_clock::now();
    // When the first byte of a head still incomplete arrived; none while no head is under way.
    std::optional<std::chrono::steady_clock::time_point> head_started;
};

ConnectionServer::ConnectionServer(ServerTuning tuning) : tuning_(tuning) {
    // httplib's own keep-alive limit uses the same time-out; the huge count keeps httplib from
    // ending connections after a number of requests.
    set_keep_alive_timeout(static_cast<time_t>(tuning_.keep_alive_timeout.count()));
    set_keep_alive_max_count(1000000);
}

ConnectionServer::~ConnectionServer() {
    for (int fd : {listen_fd_, epoll_fd_, wake_fd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

int ConnectionServer::bind_loopback(int port) {
    // Non-blocking listener so accept_pending's loop ends with EAGAIN instead of blocking the
    // poller.
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0) {
        return -1;
    }
    const int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listen_fd_, SOMAXCONN) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return -1;
    }
    // The poller's descriptors exist before any other thread can call stop_serving().
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The listener and wake descriptor stay level-triggered without EPOLLONESHOT, so they never
    // need re-arming; the wake event only has to break epoll_wait so the loop checks stopping_.
    for (int fd : {listen_fd_, wake_fd_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
    }
    std::string ip;
    int bound = -1;
    // Reads back the bound port, so a request for port 0 returns the port the kernel chose.
    address_of(listen_fd_, false, ip, bound);
    return bound;
}

bool ConnectionServer::serve() {
    if (listen_fd_ < 0) {
        return false;
    }
    httplib::ThreadPool pool(tuning_.worker_threads);
    std::array<epoll_event, 64> events{};
    auto last_sweep = std::chrono::steady_clock::now();
    while (!stopping_) {
        // The one-second time-out keeps the sweep running and stopping_ checked even when no
        // socket is active.
        const int count = ::epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), 1000);
        for (int i = 0; i < count; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == listen_fd_) {
                accept_pending();
                continue;
            }
            if (fd == wake_fd_) {
                continue;
            }
            Connection* connection = nullptr;
            {
                std::lock_guard lock(connections_mutex_);
                const auto found = connections_.find(fd);
                // A connection in service belongs to its worker; the poller must not read its
                // buffer.
                if (found == connections_.end() || found->second->in_service) {
                    continue;
                }
                connection = found->second.get();
            }
            read_head(connection, pool);
        }
        const auto now = std::chrono::steady_clock::now();
        // The sweep runs at most every 250 ms and epoll_wait may block up to a second, so
        // time-outs fire somewhat late: a 5000 ms head_timeout may close the connection after up
        // to about 6.25 s.
        if (now - last_sweep >= std::chrono::milliseconds(250)) {
            last_sweep = now;
            close_idle_connections();
        }
    }
    {
        // Connections at rest are closed here; those being served see their socket shut and end.
        std::lock_guard lock(connections_mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            ::shutdown(it->first, SHUT_RDWR);
            if (it->second->in_service) {
                ++it;
                continue;
            }
            ::close(it->first);
            it = connections_.erase(it);
        }
    }
    // Joins the workers; each connection still in service sees stopping_ and closes itself through
    // close_connection.
    pool.shutdown();
    return true;
}

void ConnectionServer::stop_serving() {
    {
        std::lock_guard lock(stop_mutex_);
        // Set under stop_mutex_ so wait_unless_stopped cannot check its predicate, miss this
        // change and then sleep through the notify.
        stopping_ = true;
    }
    stop_signal_.notify_all();
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        // The eventfd write wakes epoll_wait at once instead of after its one-second time-out.
        [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof(one));
    }
}

bool ConnectionServer::wait_unless_stopped(std::chrono::milliseconds duration) {
    std::unique_lock lock(stop_mutex_);
    return stop_signal_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void ConnectionServer::accept_pending() {
    for (;;) {
        // Without SOCK_NONBLOCK the accepted socket is blocking, which Stream relies on: poll then
        // blocking recv on workers, MSG_DONTWAIT on the poller.
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // EAGAIN: nothing more waiting
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        ++connections_accepted_;
        std::lock_guard lock(connections_mutex_);
        connections_[fd] = std::make_unique<Connection>(fd, tuning_, bytes_sent_);
        epoll_event event{};
        // EPOLLONESHOT disarms the descriptor after one event until re-armed with EPOLL_CTL_MOD,
        // so the poller and a worker never act on the same connection at once.
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        event.data.fd = fd;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
    }
}

void ConnectionServer::read_head(Connection* connection, httplib::ThreadPool& pool) {
    // Only the poller touches a connection at rest, so its buffer is read here without the lock.
    const bool open = connection->stream.take_available();
    if (open && !connection->stream.has_whole_head()) {
        // The timer starts at the first buffered byte and is not restarted by later partial reads,
        // so head_timeout counts from the head's start.
        if (!connection->head_started && connection->stream.has_buffered()) {
            connection->head_started = std::chrono::steady_clock::now();
        }
        std::lock_guard lock(connections_mutex_);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        event.data.fd = connection->handle.fd();
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, connection->handle.fd(), &event);
        return;
    }
    // Closing only when no whole head is buffered: a client that sent a full request and then
    // closed its side still gets it served.
    if (!open && !connection->stream.has_whole_head()) {
        close_connection(connection);
        return;
    }
    connection->head_started.reset();
    {
        std::lock_guard lock(connections_mutex_);
        // Marked under the lock so the sweep skips it and the poller ignores stray events for it.
        connection->in_service = true;
    }
    pool.enqueue([this, connection] { serve_connection(connection); });
}

void ConnectionServer::serve_connection(Connection* connection) {
    tls_current_connection = &connection->handle;
    if (connection->fresh) {
        connection->fresh = false;
        if (on_new_connection) {
            on_new_connection();
        }
    }
    bool keep = true;
    for (;;) {
        bool closed_by_client = false;
        const bool answered = process_request(connection->stream, false, closed_by_client, nullptr);
        // Ends the connection on a failed request, a client close, an abandon by the handler, or
        // shutdown.
        if (!answered || closed_by_client || connection->handle.abandoned() || stopping_) {
            keep = false;
            break;
        }
        // A further request goes on here only when its head is already whole; otherwise the poller
        // reads the rest.
        if (!connection->stream.has_whole_head()) {
            break;
        }
    }
    tls_current_connection = nullptr;
    if (!keep) {
        close_connection(connection);
        return;
    }
    std::lock_guard lock(connections_mutex_);
    connection->in_service = false;
    connection->last_active = std::chrono::steady_clock::now();
    // Part of the next head came along, so its head time-out starts now.
    if (connection->stream.has_buffered()) {
        connection->head_started = connection->last_active;  // part of the next head came along
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.fd = connection->handle.fd();
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, connection->handle.fd(), &event);
}

void ConnectionServer::close_connection(Connection* connection) {
    const int fd = connection->handle.fd();
    std::lock_guard lock(connections_mutex_);
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    // SO_LINGER with a zero time-out makes close() discard unsent data and send RST; otherwise
    // shutdown sends an orderly FIN first.
    if (connection->handle.reset_) {
        const linger abort_on_close{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof(abort_on_close));
    } else {
        ::shutdown(fd, SHUT_RDWR);
    }
    ::close(fd);
    // Destroys the Connection, so the pointer the caller holds is invalid after this returns.
    connections_.erase(fd);
}

void ConnectionServer::close_idle_connections() {
    const auto now = std::chrono::steady_clock::now();
    const auto limit = now - tuning_.keep_alive_timeout;
    const auto head_limit = now - tuning_.head_timeout;
    std::lock_guard lock(connections_mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        const Connection& connection = *it->second;
        // Example with keep-alive 300 s and head time-out 5 s: a head begun 6 s ago closes the
        // connection even though last_active is recent.
        const bool head_late = connection.head_started && *connection.head_started < head_limit;
        if (connection.in_service || (!head_late && connection.last_active > limit)) {
            ++it;
            continue;
        }
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, it->first, nullptr);
        ::close(it->first);
        it = connections_.erase(it);
    }
}

}  // namespace quorvane::sim
