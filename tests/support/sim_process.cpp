/*
 * Starts the sim binary as a child, learns its port and ends it. The constructor forks and execs
 * with "--port 0", reads the port from the first stdout line through a pipe, and polls /__stats
 * until a 200 status arrives. stop() sends SIGTERM and reaps the child; it is called on startup
 * failure and from the destructor.
 */
#include "support/sim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace quorvane::testing {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);

// A plain HTTP/1.0 GET of `path` from 127.0.0.1:`port`; the whole answer, or empty on failure.
std::string get_from_sim(int port, const std::string& path) {
    // Speaks raw HTTP/1.0 with Connection: close, so the answer ends when the sim closes the
    // socket. Reading also stops after 5 s of silence or on any error, returning whatever arrived.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (;;) {
                pollfd entry{fd, POLLIN, 0};
                if (::poll(&entry, 1, 5000) <= 0) {
                    break;
                }
                const ssize_t received = ::recv(fd, buffer, sizeof(buffer), 0);
                if (received <= 0) {
                    break;
                }
                answer.append(buffer, static_cast<std::size_t>(received));
            }
        }
    }
    ::close(fd);
    return answer;
}

bool answered_ok(const std::string& answer) {
    const std::size_t line_end = answer.find("\r\n");
    // Only the status line counts: it must start with "HTTP/" and contain " 200 " before its first
    // CRLF.
    return answer.rfind("HTTP/", 0) == 0 && answer.find(" 200 ") < line_end;
}

// Reads the sim's first stdout line ("quorvane-sim listening on 127.0.0.1:PORT") and returns PORT.
int read_port(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    std::string line;
    // Reads one byte at a time, so nothing past the first line is consumed. An expired poll just
    // rechecks the deadline, while end of file returns 0. atoi stops at the newline, so
    // "...127.0.0.1:40123\n" gives 40123.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return 0;
        }
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char c;
        const ssize_t got = ::read(fd, &c, 1);
        if (got <= 0) {
            return 0;
        }
        line.push_back(c);
    }
    const std::size_t colon = line.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& flags) {
#ifndef QUORVANE_SIM_PATH
    (void)flags;
#else
    int out[2];
    // The pipe ends close on exec; dup2 gives the child a stdout copy without that flag, so only
    // stdout reaches the sim.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> arguments = {QUORVANE_SIM_PATH, "--port", "0", "--quiet"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The parent closes its write end, so read_port sees end of file once the child's stdout
    // closes, for instance after a failed execv.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    port_ = read_port(out[0]);
    ::close(out[0]);  // the sim writes nothing more to stdout with --quiet; later writes just fail
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // Readiness is a 200 from /__stats, retried every 20 ms for up to 15 s. On timeout, port_
    // becomes 0 and the child is stopped.
    while (port_ > 0 && !answered_ok(get_from_sim(port_, "/__stats"))) {
        if (std::chrono::steady_clock::now() > deadline) {
            port_ = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port_ == 0) {
        stop();
    }
#endif
}

SimProcess::~SimProcess() {
    stop();
}

void SimProcess::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
        // Stops once the child is reaped or waitpid fails for a reason other than EINTR; after 5
        // s, a SIGKILL and a blocking wait follow.
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // pid_ -1 makes later calls, including the destructor's, return at once.
    pid_ = -1;
}

std::string SimProcess::main_host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string SimProcess::config_base() const {
    return "http://" + main_host() + "/";
}

std::string SimProcess::host(const std::string& name) const {
    return name + ".localhost:" + std::to_string(port_);
}

std::string SimProcess::endpoints_section() const {
    const std::string answer = get_from_sim(port_, "/__endpoints");
    // The body is whatever follows the blank line after the headers. The status is not checked,
    // and no answer gives an empty string.
    const std::size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

}  // namespace quorvane::testing
