#include "support/sim_client.h"

#include <csignal>
#include <set>

#include "common/gbk_text.h"

namespace quorvane::testing {

namespace {

// A dropped connection must not end the test program.
const bool kIgnoreSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

httplib::Client client_for(const SimProcess& sim, int timeout_ms) {
    httplib::Client client("127.0.0.1", sim.port());
    client.set_url_encode(false);
    client.set_keep_alive(false);
    // The millisecond timeout is split into seconds and microseconds, e.g. 2500 ms becomes 2 s and
    // 500000 µs. With URL encoding off, targets go out byte for byte.
    client.set_read_timeout(timeout_ms / 1000, (timeout_ms % 1000) * 1000);
    client.set_connection_timeout(5, 0);
    return client;
}

Reply to_reply(const httplib::Result& result) {
    Reply reply;
    // A failed or dropped request leaves answered false, status 0 and an empty body.
    if (result) {
        reply.answered = true;
        reply.status = result->status;
        reply.body = result->body;
        reply.headers = result->headers;
    }
    return reply;
}

}  // namespace

std::string Reply::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

Reply sim_get(const SimProcess& sim, const std::string& host, const std::string& target,
              const httplib::Headers& extra, int timeout_ms) {
    (void)kIgnoreSigpipe;
    httplib::Headers headers = extra;
    headers.emplace("Host", host);
    auto client = client_for(sim, timeout_ms);
    return to_reply(client.Get(target.c_str(), headers));
}

Reply sim_post_form(const SimProcess& sim, const std::string& host, const std::string& target,
                    const std::string& form) {
    auto client = client_for(sim, 5000);
    return to_reply(client.Post(target.c_str(), {{"Host", host}}, form, "application/x-www-form-urlencoded"));
}

Reply sim_get_address(const SimProcess& sim, const std::string& address, int timeout_ms) {
    const std::string scheme = "http://";
    const std::size_t path_at = address.find('/', scheme.size());
    return sim_get(sim, address.substr(scheme.size(), path_at - scheme.size()),
                   path_at == std::string::npos ? "/" : address.substr(path_at), {}, timeout_ms);
}

std::vector<Pair> restored_credentials(const SimProcess& sim) {
    const Reply reply = sim_get(sim, sim.main_host(), "/logo.xml");
    // Rotates the stored text. With length 7 and k 3, "abcdefg" gives its last 4 characters "defg"
    // and then its first 3 "abc", so "defgabc". A text shorter than length - k is used whole as
    // the tail.
    auto restore = [](const std::string& stored, std::size_t length, std::size_t k) {
        const std::string tail =
            stored.size() >= length - k ? stored.substr(stored.size() - (length - k)) : stored;
        return tail + stored.substr(0, k);
    };
    std::vector<Pair> pairs;
    auto attribute = [&](const std::string& name, std::size_t from, std::size_t to) {
        const std::size_t at = reply.body.find(" " + name + "=\"", from);
        if (at == std::string::npos || at > to) {
            return std::string();
        }
        const std::size_t start = at + name.size() + 3;
        return reply.body.substr(start, reply.body.find('"', start) - start);
    };
    // Every element that carries an appkey attribute is one pair.
    for (std::size_t at = reply.body.find(" appkey=\""); at != std::string::npos;
         at = reply.body.find(" appkey=\"", at + 1)) {
        // Attribute lookups are bounded by this element's '<' and '>', so the appsecret comes from
        // the same element as the appkey; a missing one comes back empty.
        const std::size_t open = reply.body.rfind('<', at), close = reply.body.find('>', at);
        pairs.push_back({restore(attribute("appkey", open, close), 7, 3),
                         restore(attribute("appsecret", open, close), 10, 4)});
    }
    return pairs;
}

std::vector<std::string> offer_ids_in(const std::string& text) {
    std::vector<std::string> ids;
    std::set<std::string> seen;
    // An id counts only if ".html" follows its digits directly, and the set drops repeats.
    // "offer/7.html offer/7.html offer/9.html" yields "7", "9".
    for (std::size_t at = text.find("offer/"); at != std::string::npos; at = text.find("offer/", at + 1)) {
        const std::size_t start = at + 6;
        const std::size_t end = text.find_first_not_of("0123456789", start);
        if (end != std::string::npos && end > start && text.compare(end, 5, ".html") == 0 &&
            seen.insert(text.substr(start, end - start)).second) {
            ids.push_back(text.substr(start, end - start));
        }
    }
    return ids;
}

std::uint64_t counter(const std::string& stats_json, const std::string& name) {
    const std::size_t at = stats_json.find("\"" + name + "\":");
    // The value starts after quote, name, quote and colon, hence name.size() + 3. An absent name
    // gives 0, and a name followed by no number makes std::stoull throw.
    return at == std::string::npos ? 0 : std::stoull(stats_json.substr(at + name.size() + 3));
}

std::uint64_t requests_made(const SimProcess& sim) {
    const std::string stats = sim_get(sim, sim.main_host(), "/__stats").body;
    return counter(stats, "api") + counter(stats, "picture");
}

std::string without_port(const SimProcess& sim, std::string text) {
    std::string port = ":";
    port += std::to_string(sim.port());
    // Every ":<port>" of the sim, e.g. ":40123", becomes ":PORT".
    return common::replace_all(text, port, ":PORT");
}

}  // namespace quorvane::testing
