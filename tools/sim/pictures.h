// Small picture files made from a number, so that every picture address of the sandbox can serve bytes of
// its own: 32 x 32 pictures written by the maintained encoders (libjpeg-turbo, libpng, giflib), so they
// are what real encoders write. The same number always gives the same bytes. Each is a few kilobytes (a
// JPEG of 8 x 8 blocks with a comment, PNG and GIF of varied pixels). Empty only when an encoder fails.
#pragma once

#include <cstdint>
#include <string>

namespace quorvane::sim {

enum class PictureFormat { Jpeg, Png, Gif };

std::string make_picture(PictureFormat format, std::uint64_t variant);

}  // namespace quorvane::sim
