/*
 * Tells a picture's kind from its first bytes by fixed signatures and from a file name's
 * extension. It also gives each kind's name for showing. picture_kind_of and picture_kind_named
 * return the same enum, so a file's content and its name can be compared directly.
 */
#include "package/picture_signature.h"

#include "common/gbk_text.h"

namespace quorvane::package {

std::optional<PictureKind> picture_kind_of(std::string_view first_bytes) {
    // The length test comes first, so input shorter than a signature simply fails to match. WebP
    // needs 12 bytes: "RIFF" at 0, then four size bytes, then "WEBP" at 8.
    const auto starts = [&](std::string_view signature, std::size_t at = 0) {
        return first_bytes.size() >= at + signature.size() &&
               first_bytes.substr(at, signature.size()) == signature;
    };
    using namespace std::string_view_literals;
    if (starts("\xFF\xD8\xFF"sv)) {
        return PictureKind::Jpeg;
    }
    if (starts("\x89PNG\r\n\x1A\n"sv)) {
        return PictureKind::Png;
    }
    if (starts("GIF87a"sv) || starts("GIF89a"sv)) {
        return PictureKind::Gif;
    }
    // Only two bytes are tested, so any file starting with "BM" counts as BMP.
    if (starts("BM"sv)) {
        return PictureKind::Bmp;
    }
    if (starts("RIFF"sv) && starts("WEBP"sv, 8)) {
        return PictureKind::WebP;
    }
    return std::nullopt;
}

std::optional<PictureKind> picture_kind_named(std::string_view extension) {
    // Lowered first, so "JPG" and "Jpeg" both name JPEG; the extension is given without its dot.
    const std::string lower = common::ascii_lower(extension);
    if (lower == "jpg" || lower == "jpeg") {
        return PictureKind::Jpeg;
    }
    if (lower == "png") {
        return PictureKind::Png;
    }
    if (lower == "gif") {
        return PictureKind::Gif;
    }
    if (lower == "bmp") {
        return PictureKind::Bmp;
    }
    if (lower == "webp") {
        return PictureKind::WebP;
    }
    return std::nullopt;
}

std::string_view picture_kind_name(PictureKind kind) {
    switch (kind) {
        case PictureKind::Jpeg:
            return "JPEG";
        case PictureKind::Png:
            return "PNG";
        case PictureKind::Gif:
            return "GIF";
        case PictureKind::Bmp:
            return "BMP";
        case PictureKind::WebP:
            return "WebP";
    }
    // Reached only for a value outside the five enumerators; it gives an empty name.
    return {};
}

}  // namespace quorvane::package
