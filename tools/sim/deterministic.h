// Deterministic hashing and random numbers: everything the sim serves and every fault it injects is a
// function of the seed, never of the clock or the order of requests.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane::sim {

// A bijective 64-bit mixing function (splitmix64's finaliser).
std::uint64_t mix64(std::uint64_t value);

// A 64-bit hash of the text, keyed by the seed.
std::uint64_t hash_text(std::uint64_t seed, std::string_view text);

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // 0 to bound - 1.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

  private:
    std::uint64_t state_;
};

}  // namespace quorvane::sim
