// The sandbox marketplace's request handling: which host and path serve what, the credential and
// signature checks of the gateway, the list-page lock, the login, the simulated faults and the counters.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "catalogue.h"
#include "connection_server.h"
#include "mutation.h"
#include "sim_options.h"

namespace quorvane::sim {

enum class Fault { None, Reset, Hang, Status500, Truncate, BadXml };

class Marketplace {
  public:
    Marketplace(const SimOptions& options, int port, ConnectionServer& server);

    // Registers the handlers, the request log and the per-connection delay on the server.
    void install();

    // The [ENDPOINTS] section of options.ini that points the program at a sim on `port`.
    static std::string endpoints_section(int port);

    // The fault for the next request of `target` (path and query as sent). Counts the request.
    Fault next_fault(const std::string& target, bool is_api);

    std::string stats_json() const;

  private:
    enum class Kind { Logo, Api, Picture, OfferPage, ListPage, SecurityCheck, Login, Stats, Other, Count };

    // Counts what /__stats reports beyond the request kinds: connections by the host of their first
    // request, API requests by app key, and when the last outside request started.
    void note_request(const std::string& host, bool internal);
    std::string list_file(std::size_t count) const;
    // True for the first two requests of a /img/flaky/ address.
    bool flaky_drop(const std::string& target);

    void handle(const httplib::Request& request, httplib::Response& response);
    void serve_main_host(const httplib::Request& request, httplib::Response& response);
    void serve_api(const httplib::Request& request, httplib::Response& response);
    void serve_picture(const httplib::Request& request, httplib::Response& response);
    void serve_shop(const Shop& shop, const httplib::Request& request, httplib::Response& response);
    void serve_login(const httplib::Request& request, httplib::Response& response);
    void serve_list(const std::string& page, const httplib::Request& request, httplib::Response& response);
    // Applies a fault to a response already prepared; returns true when it replaced or dropped it.
    bool apply_fault(Fault fault, httplib::Response& response, const std::string& malformed_body);
    bool has_login(const httplib::Request& request) const;
    void count(Kind kind) { ++requests_[static_cast<std::size_t>(kind)]; }
    void delay(int milliseconds);

    SimOptions options_;
    int port_;
    ConnectionServer& server_;
    Catalogue catalogue_;
    CatalogueMutation mutation_;
    std::string login_ticket_;

    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Kind::Count)> requests_{};
    std::array<std::atomic<std::uint64_t>, 6> faults_{};
    std::atomic<std::uint64_t> pages_without_login_{0};
    std::atomic<std::uint64_t> lock_redirects_{0};
    std::atomic<std::uint64_t> logins_{0};
    std::mutex target_counts_mutex_;
    std::unordered_map<std::string, std::uint64_t> target_counts_;
    std::mutex log_mutex_;
    mutable std::mutex host_counts_mutex_;
    std::map<std::string, std::uint64_t> connections_by_host_;
    std::map<std::string, std::uint64_t> api_requests_by_key_;
    std::map<std::string, std::uint64_t> api_requests_by_offer_;
    std::map<std::string, std::uint64_t> flaky_counts_;
    std::atomic<std::int64_t> last_request_ms_{0};  // Unix time in ms; 0 before the first request
};

}  // namespace quorvane::sim
