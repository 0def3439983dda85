// Requests under a time-out, and the request group's cancel and pause: a silent server never holds a
// caller beyond its time-out, a cancel reaches a waiting transfer at once, and nothing keeps running
// after the call returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "raw_server.h"
#include "transport/transport.h"

namespace quorvane::transport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::RawReply;
using testing::RawRequest;
using testing::RawServer;

// Milliseconds since start on the steady clock, which changes to the wall clock cannot move.
long long since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// True once the process is back to `threads` threads (the server's connection threads end shortly after
// the client has gone).
bool back_to(int threads) {
    // Polls up to 100 times at 10 ms, about 1 s, before giving up.
    for (int i = 0; i < 100; ++i) {
        if (testing::thread_count() <= threads) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

// One server never answers and one answers at once; the transport's own API time-out is 1 s, which
// the zero time-out test relies on.
class Timeouts : public ::testing::Test {
  protected:
    RawServer silent{[](const RawRequest&) {
        RawReply reply;
        reply.silent = true;
        return reply;
    }};
    RawServer quick{[](const RawRequest&) { return testing::reply_ok("fine"); }};
    Transport transport{{.api_timeout_seconds = 1}};
    // The wait hook counts the rounds it runs.
    std::atomic<int> rounds{0};
    WaitHook count_round = [this] { ++rounds; };
};

TEST_F(Timeouts, SilentServerGivesThePageMessageOnTime) {
    int threads = testing::thread_count();
    std::string address = silent.base() + "/never";
    PageFetchOptions options;
    options.timeout_seconds = 1;
    options.wait_hook = count_round;
    // The 1000 to 1200 ms window checks that the call both waited out its time-out and did not
    // linger; more than 20 rounds in that second show the hook ran throughout, and back_to shows
    // no thread outlived the call.
    auto start = Clock::now();
    const HttpResult result = transport.fetch_page(address, options);
    long long took = since(start);
    EXPECT_EQ(result.body, page_timeout_message());
    EXPECT_EQ(result.status, RequestStatus::TimedOut);
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 1200);
    EXPECT_EQ(result.header_block, "");
    EXPECT_GT(rounds.load(), 20);  // the hook ran all along
    EXPECT_TRUE(back_to(threads));

    // Without a hook the caller only waits, and the time-out is the same.
    options.wait_hook = nullptr;
    start = Clock::now();
    EXPECT_EQ(transport.fetch_page(address, options).body, page_timeout_message());
    took = since(start);
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 1200);
}

TEST_F(Timeouts, SilentServerGivesEmptyApiBytesOnTime) {
    int threads = testing::thread_count();
    ApiFetchOptions options;
    options.timeout_seconds = 1;
    auto start = Clock::now();
    // On a silent server the API call gives an empty body rather than the page message, within the
    // same 1 s window.
    EXPECT_EQ(transport.fetch_api(silent.base() + "/never", options).body, "");
    long long took = since(start);
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 1200);
    EXPECT_TRUE(back_to(threads));
}

TEST_F(Timeouts, ZeroMeansAtOnceForPagesAndTheDefaultForTheApi) {
    std::string address = quick.base() + "/x";
    PageFetchOptions page;
    // A page time-out of zero fails at once with the message and never connects, while an API
    // time-out of zero falls back to the transport's 1 s.
    page.timeout_seconds = 0;
    auto start = Clock::now();
    EXPECT_EQ(transport.fetch_page(address, page).body, page_timeout_message());
    EXPECT_LT(since(start), 50);
    EXPECT_EQ(quick.connections(), 0);

    ApiFetchOptions api;
    api.timeout_seconds = 0;
    start = Clock::now();
    EXPECT_EQ(transport.fetch_api(silent.base() + "/never", api).body, "");
    EXPECT_GE(since(start), 1000);  // the transport's API time-out, 1 s in this fixture
}

TEST_F(Timeouts, ApiWaitCanRunAWaitHook) {
    ApiFetchOptions options;
    options.wait_hook = count_round;
    EXPECT_EQ(transport.fetch_api(quick.base() + "/x", options).body, "fine");
    // Even a quick reply runs the hook at least once while the API call waits.
    EXPECT_GE(rounds.load(), 1);
}

TEST_F(Timeouts, CancelReachesWaitingTransfersWithin100Ms) {
    RequestGroup group;
    auto waiting_api = std::async(std::launch::async, [&] {
        ApiFetchOptions options;
        options.timeout_seconds = 30;
        options.group = &group;
        std::string body = transport.fetch_api(silent.base() + "/never", options).body;
        return std::make_pair(body, Clock::now());
    });
    auto waiting_picture = std::async(std::launch::async, [&] {
        std::string body = transport.read_web_file(silent.base() + "/picture.jpg", &group);
        return std::make_pair(body, Clock::now());
    });
    // Both requests must have reached the silent server, then another 100 ms lets both callers
    // settle into waiting before the cancel; each must return an empty body within 100 ms of it.
    while (silent.requests().size() < 2) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    std::this_thread::sleep_for(milliseconds(100));
    auto cancelled_at = Clock::now();
    group.cancel();
    for (auto* waiting : {&waiting_api, &waiting_picture}) {
        auto [body, returned_at] = waiting->get();
        EXPECT_EQ(body, "");
        EXPECT_LT(std::chrono::duration_cast<milliseconds>(returned_at - cancelled_at).count(), 100);
    }
    // A cancelled group starts nothing more.
    EXPECT_EQ(transport.read_web_file(quick.base() + "/x", &group), "");
    // No connection at all shows the refusal came before any transfer started.
    EXPECT_EQ(quick.connections(), 0);
}

TEST_F(Timeouts, PausedRequestsWaitAtTheGateWithoutSpendingTheirTimeout) {
    RequestGroup group;
    group.pause();
    auto fetched = std::async(std::launch::async, [&] {
        ApiFetchOptions options;
        options.timeout_seconds = 1;
        options.group = &group;
        return transport.fetch_api(quick.base() + "/x", options).body;
    });
    // The 1.2 s pause outlasts the 1 s time-out, so a reply of fine after resume shows time held
    // at the gate is not counted against it.
    std::this_thread::sleep_for(milliseconds(1200));
    EXPECT_EQ(quick.requests().size(), 0u);
    group.resume();
    EXPECT_EQ(fetched.get(), "fine");
}

TEST_F(Timeouts, EveryCallWaitsAtThePauseGate) {
    RequestGroup group;
    group.pause();
    PageFetchOptions options;
    options.group = &group;
    options.timeout_seconds = 1;
    auto run =
        std::async(std::launch::async, [&] { return transport.fetch_page(quick.base() + "/run", options); });
    auto picture =
        std::async(std::launch::async, [&] { return transport.read_web_file(quick.base() + "/p", &group); });
    // Still pending after 300 ms with nothing recorded: both the page call and the picture read
    // are held at the gate.
    EXPECT_EQ(run.wait_for(milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(quick.requests().size(), 0u);
    group.resume();
    EXPECT_EQ(run.get().body, "fine");
    EXPECT_EQ(picture.get(), "fine");

    // Cancelled while held at the gate: nothing is sent, and the request counts as cancelled.
    group.pause();
    auto held =
        std::async(std::launch::async, [&] { return transport.fetch_page(quick.base() + "/run", options); });
    std::this_thread::sleep_for(milliseconds(50));
    group.cancel();
    EXPECT_EQ(held.get().status, RequestStatus::Cancelled);
    // Still only the two requests from before, so the held call sent nothing.
    EXPECT_EQ(quick.requests().size(), 2u);
}

}  // namespace
}  // namespace quorvane::transport
