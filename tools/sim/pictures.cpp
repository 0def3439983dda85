/*
 * Makes small 32 by 32 pictures as JPEG, PNG or GIF bytes, all drawn from a variant number through
 * mix64, so the same variant and format give the same bytes. Each encoder writes into memory:
 * libjpeg into a buffer it allocates, libpng and giflib into a std::string through callbacks. An
 * encoder failure gives an empty string. libjpeg and libpng report failures with longjmp, so their
 * functions keep objects with destructors out of the span between setjmp and the last library
 * call.
 */
#include "pictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// The C headers of the encoders; jpeglib.h needs <cstdio> before it.
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "deterministic.h"

namespace quorvane::sim {

namespace {

constexpr int kSide = 32;

// The picture's pixels, RGB, row by row: blocks of `block` pixels, each of one colour drawn from the
// variant.
std::vector<unsigned char> rgb_pixels(std::uint64_t variant, int block) {
    std::vector<unsigned char> pixels;
    pixels.reserve(kSide * kSide * 3);
    const int blocks_per_row = kSide / block;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Pixels in the same block share one mix64 value: with block 8 the picture is 4 by 4
            // blocks of 8 by 8 pixels, with block 1 every pixel has its own colour.
            const std::uint64_t cell =
                mix64(variant * 977 + static_cast<std::uint64_t>((y / block) * blocks_per_row + x / block));
            // The low three bytes of the mixed value are red, green and blue.
            pixels.push_back(static_cast<unsigned char>(cell & 0xFF));
            pixels.push_back(static_cast<unsigned char>((cell >> 8) & 0xFF));
            pixels.push_back(static_cast<unsigned char>((cell >> 16) & 0xFF));
        }
    }
    return pixels;
}

// ---- JPEG (libjpeg-turbo) ----

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's error exit, which would end the process, with a jump back to make_jpeg's
// setjmp. The cast holds because the error manager is the first member of JpegError.
[[noreturn]] void jpeg_fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

std::string make_jpeg(std::uint64_t variant) {
    const std::vector<unsigned char> pixels = rgb_pixels(variant, 8);
    // A comment of varied bytes brings the file to a few kilobytes, as the photos of a listing are.
    std::string comment(1500 + mix64(variant) % 1500, '\0');
    for (std::size_t i = 0; i < comment.size(); ++i) {
        comment[i] = static_cast<char>('a' + mix64(variant + i) % 26);
    }

    // Nothing with a destructor is created between setjmp and the last libjpeg call: a failure jumps back.
    jpeg_compress_struct info{};
    JpegError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    // On a libjpeg failure control comes back here with a non-zero value: the compressor is
    // destroyed, the memory buffer freed and an empty string returned.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // libjpeg allocates and grows the output buffer itself and reports its size; it is released
    // with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    // The comment marker has to be written after jpeg_start_compress and before the first
    // scanline.
    jpeg_start_compress(&info, TRUE);
    jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                      static_cast<unsigned>(comment.size()));
    while (info.next_scanline < info.image_height) {
        // Row y starts y * 32 * 3 bytes into the pixels; the cast only removes const, as JSAMPROW
        // is not const.
        JSAMPROW row = const_cast<unsigned char*>(pixels.data() + info.next_scanline * kSide * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// ---- PNG (libpng) ----

void png_append(png_structp png, png_bytep data, png_size_t length) {
    // libpng passes back the std::string given to png_set_write_fn and each chunk of bytes is
    // appended to it.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered, so flushing has nothing to do.
void png_no_flush(png_structp) {}

std::string make_png(std::uint64_t variant) {
    // Pixel by pixel, so the file stays a few kilobytes after compression.
    const std::vector<unsigned char> pixels = rgb_pixels(variant, 1);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return {};
    }
    png_infop info = png_create_info_struct(png);
    // libpng reports a failure by jumping back here; nothing with a destructor is created after it.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, png_append, png_no_flush);
    // 8 bits per channel, RGB without alpha, no interlacing, so each png_write_row takes 32 * 3
    // bytes.
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kSide; ++y) {
        png_write_row(png, pixels.data() + y * kSide * 3);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- GIF (giflib) ----

int gif_append(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

struct ColourMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::string make_gif(std::uint64_t variant) {
    // A 128-entry palette, each colour taken from mix64 of the variant and the entry's index.
    constexpr int kColours = 128;
    std::vector<GifColorType> colours(kColours);
    for (int i = 0; i < kColours; ++i) {
        const std::uint64_t colour = mix64(variant * 613 + static_cast<std::uint64_t>(i));
        colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(colour & 0xFF),
                                                static_cast<GifByteType>((colour >> 8) & 0xFF),
                                                static_cast<GifByteType>((colour >> 16) & 0xFF)};
    }
    const std::unique_ptr<ColorMapObject, ColourMapDeleter> map(GifMakeMapObject(kColours, colours.data()));
    if (!map) {
        return {};
    }
    std::string out;
    int error = 0;
    // giflib calls gif_append with each block of output, passing `out` through UserData.
    GifFileType* gif = EGifOpen(&out, gif_append, &error);
    if (gif == nullptr) {
        return {};
    }
    // true selects GIF89a.
    EGifSetGifVersion(gif, true);
    // Colour resolution 7 bits and background index 0; the image covers the whole screen, without
    // interlacing and without a local palette.
    bool written = EGifPutScreenDesc(gif, kSide, kSide, 7, 0, map.get()) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(kSide);
    // Writing stops at the first failed line, but the file is still closed below.
    for (int y = 0; written && y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(
                mix64(variant + static_cast<std::uint64_t>(y * kSide + x)) % kColours);
        }
        written = EGifPutLine(gif, line.data(), kSide) == GIF_OK;
    }
    // Closing writes the trailer and frees the file record, also after a failed write.
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    // Any failed step, the close included, gives an empty string in place of partial bytes.
    return written ? out : std::string();
}

}  // namespace

std::string make_picture(PictureFormat format, std::uint64_t variant) {
    // Jpeg and any value not listed give a JPEG.
    switch (format) {
        case PictureFormat::Png:
            return make_png(variant);
        case PictureFormat::Gif:
            return make_gif(variant);
        case PictureFormat::Jpeg:
        default:
            return make_jpeg(variant);
    }
}

}  // namespace quorvane::sim
