// The sim's connection server: clients that send their request head slowly hold no worker, and a head
// that never completes ends its connection.
#include "connection_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::sim {
namespace {

int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and reads until the connection closes or `limit` passes without a byte.
std::string exchange(int fd, std::string_view request, std::chrono::milliseconds limit) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char chunk[4096];
    pollfd entry{fd, POLLIN, 0};
    while (::poll(&entry, 1, static_cast<int>(limit.count())) > 0) {
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            break;
        }
        answer.append(chunk, static_cast<std::size_t>(got));
        if (answer.find("\r\n\r\nhello") != std::string::npos) {
            break;
        }
    }
    return answer;
}

class SlowHeads : public ::testing::Test {
  protected:
    void SetUp() override {
        ServerTuning tuning;
        tuning.worker_threads = 4;
        tuning.head_timeout = std::chrono::milliseconds(1000);
        server = std::make_unique<ConnectionServer>(tuning);
        server->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        port = server->bind_loopback(0);
        ASSERT_GT(port, 0);
        serving = std::thread([this] { server->serve(); });
    }
    void TearDown() override {
        server->stop_serving();
        serving.join();
    }
    std::unique_ptr<ConnectionServer> server;
    std::thread serving;
    int port = 0;
};

TEST_F(SlowHeads, ManySlowClientsDoNotStarveANormalOne) {
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        ::send(fd, "GET /hello HTTP/1.1\r\nHo", 23, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int fd : slow) {
        ::send(fd, "s", 1, MSG_NOSIGNAL);  // still coming, a byte at a time
    }
    int normal = connect_to(port);
    ASSERT_GE(normal, 0);
    std::string answer =
        exchange(normal, "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n", std::chrono::milliseconds(800));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_NE(answer.find("hello"), std::string::npos);
    ::close(normal);

    // A head sent in pieces is answered once whole.
    std::string rest = exchange(slow.front(), "t: x\r\n\r\n", std::chrono::milliseconds(800));
    EXPECT_TRUE(rest.starts_with("HTTP/1.1 200")) << rest;

    // The others never finish their heads: their connections end after the head time-out.
    for (std::size_t i = 1; i < slow.size(); ++i) {
        pollfd entry{slow[i], POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 3000), 1);
        char byte;
        EXPECT_LE(::recv(slow[i], &byte, 1, 0), 0);
    }
    for (int fd : slow) {
        ::close(fd);
    }
}

}  // namespace
}  // namespace quorvane::sim
