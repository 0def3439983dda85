// The picture kinds a listing assistant imports, told apart by the first bytes of the file (its
// signature), and the kind a file name's extension promises.
#pragma once

#include <optional>
#include <string_view>

namespace quorvane::package {

enum class PictureKind { Jpeg, Png, Gif, Bmp, WebP };

// Bytes needed from the start of a file to tell every kind.
inline constexpr std::size_t kSignatureBytes = 12;

// The kind whose signature the bytes start with: JPEG FF D8 FF, PNG 89 "PNG" 0D 0A 1A 0A, GIF "GIF87a" or
// "GIF89a", BMP "BM", WebP "RIFF" <size> "WEBP". Nothing for anything else (an HTML page, a text, an
// empty file).
std::optional<PictureKind> picture_kind_of(std::string_view first_bytes);

// The kind an extension (without the dot, any letter case) names: jpg/jpeg, png, gif, bmp, webp.
// Nothing for any other extension.
std::optional<PictureKind> picture_kind_named(std::string_view extension);

// "JPEG", "PNG", "GIF", "BMP", "WebP".
std::string_view picture_kind_name(PictureKind kind);

}  // namespace quorvane::package
