// Small, valid picture files made from a number, so that every picture address of the sandbox can serve
// bytes of its own: a blocky JPEG (baseline, grey, DC coefficients only), an uncompressed PNG and a GIF
// whose LZW stream never grows past 8-bit codes. Each is a few kilobytes.
#pragma once

#include <cstdint>
#include <string>

namespace quorvane::sim {

enum class PictureFormat { Jpeg, Png, Gif };

std::string make_picture(PictureFormat format, std::uint64_t variant);

}  // namespace quorvane::sim
