/*
 * Provides seed-keyed 64-bit mixing and text hashing, plus a generator whose state advances by a
 * fixed step and whose output is that state mixed, so equal seeds give equal sequences.
 */
#include "deterministic.h"

namespace quorvane::sim {

std::uint64_t mix64(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

std::uint64_t hash_text(std::uint64_t seed, std::string_view text) {
    // Mixing the seed into the start value separates different seeds from the first byte onward.
    std::uint64_t hash = 0xCBF29CE484222325ULL ^ mix64(seed);
    for (unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001B3ULL;
    }
    return mix64(hash);
}

std::uint64_t Random::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    return mix64(state_);
}

}  // namespace quorvane::sim
