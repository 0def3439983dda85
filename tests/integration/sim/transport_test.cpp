// The sim as the program's own transport sees it: faults are not hidden by libcurl's silent retries,
// and the login round leaves the cookie where list pages need it.
#include "transport/transport.h"

#include <gtest/gtest.h>

#include "common/gbk_text.h"
#include "support/sim_client.h"

namespace quorvane::testing {
namespace {

TEST(SimWithTransport, ResetOnAReusedConnectionIsAFailureNotARetry) {
    SimProcess sim;
    ASSERT_TRUE(sim.running());
    transport::Transport transport;
    const std::string base = "http://" + sim.host("img01.taobaocdn") + "/img/";
    EXPECT_EQ(transport.read_web_file(base + "desc/1.jpg").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(transport.read_web_file(base + "drop/2.jpg"), "");
    EXPECT_EQ(transport.read_web_file(base + "desc/3.png").substr(1, 3), "PNG");
    const std::string stats = sim_get(sim, sim.main_host(), "/__stats").body;
    EXPECT_EQ(counter(stats, "picture"), 3u);  // the dropped request was not sent again
    // The fixture's readiness probe, one connection for the first picture and the dropped one (so the
    // drop came on a reused connection), one after the reset, one for these counters.
    EXPECT_EQ(counter(stats, "connections_accepted"), 4u);
}

TEST(SimWithTransport, LoginCookieReachesTheShopsThroughTheCookieStore) {
    SimProcess sim({"--lock-after", "1", "--shops", "3"});
    ASSERT_TRUE(sim.running());
    transport::Transport transport;
    auto fetch = [&](const std::string& address, const transport::PageFetchOptions& options = {}) {
        return transport.fetch_page(address, options).body;
    };
    const std::string list = "http://" + sim.host("shop3") + "/page/offerlist.htm?&pageNum=1";
    EXPECT_FALSE(offer_ids_in(fetch(list)).empty());
    EXPECT_TRUE(offer_ids_in(fetch(list)).empty());  // locked: the security check has no offers

    transport::PageFetchOptions login;
    login.method = transport::RequestMethod::Post;
    login.body = "loginId=buyer&password=secret";
    fetch("http://" + sim.host("login") + "/member/signin.htm", login);
    EXPECT_FALSE(offer_ids_in(fetch(list)).empty());
    EXPECT_EQ(counter(sim_get(sim, sim.main_host(), "/__stats").body, "logins"), 1u);
}

}  // namespace
}  // namespace quorvane::testing
