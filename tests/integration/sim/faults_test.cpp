// Fault injection: rates, order independence and what each fault looks like to a client.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/sim_client.h"

namespace quorvane::testing {
namespace {

// The three ways a request can end as the client sees it; outcome_of maps each reply to one, and
// the tests count or compare them as map keys.
enum class Outcome { Ok, Status500, Dropped };

// A reply that never arrived is Dropped before its status is looked at; any answered status but
// 500 counts as Ok.
Outcome outcome_of(const Reply& reply) {
    if (!reply.answered) {
        return Outcome::Dropped;
    }
    return reply.status == 500 ? Outcome::Status500 : Outcome::Ok;
}

// Distinct picture paths where every index divisible by 3 gets .png and the rest .jpg, so a count
// of 4 gives f0.png, f1.jpg, f2.jpg, f3.png.
std::vector<std::string> picture_targets(int count) {
    std::vector<std::string> targets;
    for (int i = 0; i < count; ++i) {
        targets.push_back("/img/main/f" + std::to_string(i) + (i % 3 == 0 ? ".png" : ".jpg"));
    }
    return targets;
}

TEST(SimFaults, FireAtTheirRatesAndLookAsDescribed) {
    SimProcess sim({"--seed", "9", "--faults", "reset=0.1,status500=0.2,truncate=0.1"});
    ASSERT_TRUE(sim.running());
    const auto targets = picture_targets(400);
    std::map<Outcome, int> seen;
    for (const std::string& target : targets) {
        ++seen[outcome_of(sim_get(sim, sim.host("img01.taobaocdn"), target))];
    }
    // The server's own tallies, read from /__stats, are what the client-side counts are checked
    // against.
    const std::string stats = sim_get(sim, sim.main_host(), "/__stats").body;
    const auto resets = counter(stats, "reset"), errors = counter(stats, "status500"),
               truncations = counter(stats, "truncate");
    // Binomial spread for 400 draws stays well inside these bounds.
    EXPECT_NEAR(static_cast<double>(resets), 40, 22);
    // 400 draws at rate 0.2 expect 80 errors; the 30 of slack allows for the spread.
    EXPECT_NEAR(static_cast<double>(errors), 80, 30);
    EXPECT_NEAR(static_cast<double>(truncations), 40, 22);
    // A 500 is the only fault the client sees as a status, while reset and truncate both leave it
    // without an answer, so Dropped must equal their sum.
    EXPECT_EQ(seen[Outcome::Status500], static_cast<int>(errors));
    EXPECT_EQ(seen[Outcome::Dropped], static_cast<int>(resets + truncations));
    // All 400 requests were counted as pictures, faulty ones included.
    EXPECT_EQ(counter(stats, "picture"), 400u);
}

TEST(SimFaults, SameRequestsGetTheSameFaultsInAnyOrder) {
    const std::vector<std::string> flags = {"--seed", "3", "--faults",
                                            "reset=0.15,status500=0.15,truncate=0.15"};
    // Two separate processes with the same seed and rates, so neither sees the other's requests.
    SimProcess forward(flags), backward(flags);
    ASSERT_TRUE(forward.running() && backward.running());
    // Every target twice, so the per-target request count takes part in the decision too.
    auto targets = picture_targets(60);
    std::vector<std::string> sequence = targets;
    sequence.insert(sequence.end(), targets.begin(), targets.end());
    // Keyed by target and by which request for that target it was, zero-based.
    std::map<std::pair<std::string, int>, Outcome> first, second;
    std::map<std::string, int> counts;
    for (const std::string& target : sequence) {
        first[{target, counts[target]++}] = outcome_of(sim_get(forward, forward.host("a"), target));
    }
    counts.clear();
    // Reversed order of targets, but each target's first request still comes before its second.
    std::vector<std::string> reversed(targets.rbegin(), targets.rend());
    std::vector<std::string> second_sequence = reversed;
    second_sequence.insert(second_sequence.end(), reversed.begin(), reversed.end());
    for (const std::string& target : second_sequence) {
        second[{target, counts[target]++}] = outcome_of(sim_get(backward, backward.host("a"), target));
    }
    // Equal maps show that the outcome depends on the target and its request count, not on the
    // overall arrival order.
    EXPECT_EQ(first, second);
    const auto faulty =
        std::count_if(first.begin(), first.end(), [](const auto& e) { return e.second != Outcome::Ok; });
    // Wide bounds on the 120 requests: faults must fire, but not on nearly all of them.
    EXPECT_GT(faulty, 10);
    EXPECT_LT(faulty, 110);
}

TEST(SimFaults, HangAndBadXmlAndDelays) {
    SimProcess hanging({"--faults", "hang=1"});
    ASSERT_TRUE(hanging.running());
    const Reply hung = sim_get(hanging, hanging.host("a"), "/img/main/x.jpg", {}, 300);
    EXPECT_FALSE(hung.answered);
    // A hanging request holds no other client up, and ends once its client has given up.
    EXPECT_EQ(sim_get(hanging, hanging.main_host(), "/logo.xml").status, 200);
    // Exactly one hang is counted: the logo request afterwards was not hung.
    EXPECT_EQ(counter(sim_get(hanging, hanging.main_host(), "/__stats").body, "hang"), 1u);

    SimProcess broken({"--faults", "badxml=1", "--latency-ms", "150", "--connect-latency-ms", "100"});
    ASSERT_TRUE(broken.running());
    const auto start = std::chrono::steady_clock::now();
    const Reply logo = sim_get(broken, broken.main_host(), "/logo.xml");
    // 150 ms latency plus 100 ms connect latency gives the 250 ms floor.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_NE(logo.body.find("</config>"), std::string::npos);  // only API answers are broken
    const Reply picture = sim_get(broken, broken.host("a"), "/img/main/x.gif");
    // rfind from position 0 tests for a prefix: the GIF header is still intact.
    EXPECT_EQ(picture.body.rfind("GIF89a", 0), 0u);
    const Reply api =
        sim_get(broken, broken.main_host(), "/openapi/param2/1/cn.alibaba.open/offer.get/x?offerId=1");
    EXPECT_EQ(api.status, 200);
    // The answer still has status 200, but its body lacks the closing tag.
    EXPECT_EQ(api.body.find("</error_response>"), std::string::npos);
    // Only the API call was broken, not the logo or the picture.
    EXPECT_EQ(counter(sim_get(broken, broken.main_host(), "/__stats").body, "badxml"), 1u);
}

}  // namespace
}  // namespace quorvane::testing
