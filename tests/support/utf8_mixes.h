// Texts for conversion tests: pieces of well-formed UTF-8 (ASCII, CJK, characters GBK lacks, astral ones)
// and of broken UTF-8 (stray continuation bytes, overlong forms, surrogates, cut sequences), mixed in a
// fixed pseudo-random order, so that every kind of piece meets every other at its edges.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace quorvane::testing {

inline std::vector<std::string> utf8_piece_mixes(int count, int longest) {
    static const std::string kPieces[] = {"a",
                                          "<p>",
                                          "中",
                                          "\xC2\xA5",
                                          "\xC2\xA0",
                                          "\xE2\x82\xAC",
                                          "\xF0\x9F\x98\x80",
                                          "\xEF\xBB\xBF",
                                          "\xEF\xBF\xBD",
                                          "\x80",
                                          "\xC0\xAF",
                                          "\xE0\x80\xAF",
                                          "\xED\xA0\x80",
                                          "\xE4\xB8",
                                          "\xF0\x9F\x98",
                                          "\xFF",
                                          "\xC3",
                                          "\xF4\x90\x80\x80",
                                          "\xE4",
                                          "\xB8\xAD",
                                          "\xF8\x88\x80\x80\x80",
                                          "\xCE\xB1",
                                          "\xE3\x83\xBB"};
    std::vector<std::string> mixes;
    std::uint32_t state = 12345;
    for (int round = 0; round < count; ++round) {
        std::string text;
        for (int i = 0; i <= round % longest; ++i) {
            state = state * 1103515245u + 12345u;
            text += kPieces[(state >> 16) % std::size(kPieces)];
        }
        mixes.push_back(std::move(text));
    }
    return mixes;
}

}  // namespace quorvane::testing
