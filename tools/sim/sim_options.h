// The command line of quorvane-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::sim {

// Probabilities (0 to 1) of the simulated faults of API and picture requests; they are tried in this
// order and their sum must not exceed 1.
struct FaultRates {
    double reset = 0;      // part of the status line, then the connection closes
    double hang = 0;       // no answer at all until the client gives up
    double status500 = 0;  // an internal server error page
    double truncate = 0;   // the full header, then half of the body, then the connection closes
    double badxml = 0;     // a malformed XML document (API requests only)
};

struct SimOptions {
    int port = 8790;
    std::uint64_t seed = 1;
    int shops = 6;
    int offers_per_shop = 20;
    std::optional<int> gallery_pictures;      // fixed count per offer; varied when absent
    std::optional<int> description_pictures;  // fixed count per offer; varied when absent
    int credentials = 3;
    int bad_credentials = 0;
    int latency_ms = 0;
    int connect_latency_ms = 0;
    FaultRates api_faults;  // --faults sets both; --api-faults and --picture-faults each one
    FaultRates picture_faults;
    int hang_ms = 600000;  // how long a hang fault stays silent (the client usually gives up first)
    // Fixed picture kinds for every offer (empty: the catalogue's own varied mix). Description kinds are
    // names of description_picture_kinds(), gallery kinds those of gallery_picture_kinds().
    std::vector<std::string> description_kinds;
    std::vector<std::string> gallery_kinds;
    int lock_after = 0;  // 0: list pages never lock
    // Every offer's subject in the API answer padded with "x" to this many bytes (0: as catalogued); a
    // hostile answer for memory tests.
    int subject_bytes = 0;
    int threads = 128;
    bool print_endpoints = false;
    bool quiet = false;
    bool help = false;
};

// The picture kinds that --description-kinds and --gallery-kinds accept, in the order of their names.
const std::vector<std::string>& description_picture_kinds();
const std::vector<std::string>& gallery_picture_kinds();

// Parses the arguments after the program name. On a bad argument returns nothing and sets `error`.
std::optional<SimOptions> parse_sim_options(const std::vector<std::string>& arguments, std::string& error);

// The text printed by --help.
std::string sim_usage();

}  // namespace quorvane::sim
