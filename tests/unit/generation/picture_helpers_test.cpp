/*
 * Tests the picture helpers. picture_type names a format from the leading bytes of picture data;
 * when nothing matches, it gives the hex of the first bytes followed by ".JPG". header_hex writes
 * bytes as upper-case hex, full_digest and short_digest give MD5 hex digests, and percent_encode
 * writes every byte as a %XX escape.
 */
#include "generation/picture_helpers.h"

#include <gtest/gtest.h>

#include "common/gbk_literal.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;

TEST(PictureType, SignatureTable) {
    struct Case {
        std::string data;
        std::string type;
    };
    const Case cases[] = {
        {std::string("\xFF\xD8\xFF\xE0", 4), "jpg"},
        {std::string("\x00\x00\x02\x00\x00\x01", 6), "tga"},
        {std::string("\x00\x00\x10\x00\x00", 5), "tga"},
        {"GIF89a....", "gif"},
        {"GIF87a", "gif"},
        {std::string("\x89PNG\r\n\x1A\n", 8), "png"},
        {"BM6", "bmp"},
        {std::string("\x0A\x05\x01\x08", 4), "pcx"},
        {"MM\x00*", "tiff"},
        {"II*", "tiff"},
        {std::string("\x00\x00\x01\x00\x01\x00\x20\x20", 8), "ico"},
        {std::string("\x00\x00\x10\x01\x00\x20\x20", 7), "ico"},
        {std::string("\x00\x00\x02\x00\x01\x00\x20\x20", 8), "cur"},
        {"FORM", "iff"},
        {"RIFF\x10\x00\x00\x00WEBP", "ani"},  // any RIFF file, a WebP picture too
        {"<html><body>", "3C68746D6C.JPG"},
        {"", ".JPG"},
        {"\xFF", "FF.JPG"},  // shorter than every signature it starts like
    };
    for (const Case& c : cases) {
        // On a failure the case is shown as hex, because most of the data is not printable.
        EXPECT_EQ(picture_type(c.data), c.type) << header_hex(c.data);
    }
}

TEST(PictureHelpers, HexDigestsAndPercentEncoding) {
    EXPECT_EQ(header_hex(std::string("\x00\xAB\x7F", 3)), "00AB7F");
    EXPECT_EQ(full_digest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(full_digest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The short digest is the middle 16 characters of the full one: characters 8 to 23 of
    // "900150983cd24fb0d6963f7d28e17f72".
    EXPECT_EQ(short_digest("abc"), "3cd24fb0d6963f7d");
    // The digest is taken over the GBK bytes.
    EXPECT_EQ(full_digest("中"_gbk), full_digest("\xD6\xD0"));
    EXPECT_EQ(percent_encode("中"_gbk), "%D6%D0");
    // Even bytes that need no escaping are encoded, so "a" becomes %61.
    EXPECT_EQ(percent_encode("a/"), "%61%2F");
}

}  // namespace
}  // namespace quorvane::generation
