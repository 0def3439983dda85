// Small helpers for talking to a running sim from the tests: plain GETs with a chosen Host header, the
// credential pairs restored from /logo.xml, and the offer ids shown on a list page.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/sim_process.h"

namespace quorvane::testing {

struct Reply {
    bool answered = false;  // false: the connection failed or dropped before a whole answer came
    int status = 0;
    std::string body;
    httplib::Headers headers;
    std::string header(const std::string& name) const;
};

// GET of `target` (path and query, sent as they are) with the given Host header.
Reply sim_get(const SimProcess& sim, const std::string& host, const std::string& target,
              const httplib::Headers& extra = {}, int timeout_ms = 5000);
Reply sim_post_form(const SimProcess& sim, const std::string& host, const std::string& target,
                    const std::string& form);

// GET of a full "http://host:port/..." address on the sim.
Reply sim_get_address(const SimProcess& sim, const std::string& address, int timeout_ms = 5000);

struct Pair {
    std::string appkey, appsecret;
};
// The pairs of /logo.xml, restored: the last L - k characters of the stored text followed by its first k.
std::vector<Pair> restored_credentials(const SimProcess& sim);

// Offer ids in the order their "offer/ID.html" addresses first appear in the text.
std::vector<std::string> offer_ids_in(const std::string& text);

// A counter of the sim's /__stats document by its name ("picture", "reset", "connections_accepted", ...).
std::uint64_t counter(const std::string& stats_json, const std::string& name);

// The API and picture requests the sim has been sent so far (its /__stats counters).
std::uint64_t requests_made(const SimProcess& sim);

// The body with every ":PORT" of the sim replaced by ":PORT", so runs on two ports compare.
std::string without_port(const SimProcess& sim, std::string text);

}  // namespace quorvane::testing
