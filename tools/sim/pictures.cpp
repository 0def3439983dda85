#include "pictures.h"

#include <array>
#include <vector>

#include "deterministic.h"

namespace quorvane::sim {

namespace {

constexpr int kSide = 32;

void put_u16_be(std::string& out, unsigned value) {
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

void put_u32_be(std::string& out, std::uint32_t value) {
    put_u16_be(out, value >> 16);
    put_u16_be(out, value & 0xFFFF);
}

void put_u16_le(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// ---- JPEG ----

class JpegBitWriter {
  public:
    explicit JpegBitWriter(std::string& out) : out_(out) {}
    void put(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            accumulator_ = static_cast<std::uint8_t>((accumulator_ << 1) | ((code >> i) & 1));
            if (++count_ == 8) {
                emit();
            }
        }
    }
    void flush() {
        while (count_ != 0) {
            put(1, 1);  // pad with one-bits
        }
    }

  private:
    void emit() {
        out_.push_back(static_cast<char>(accumulator_));
        if (accumulator_ == 0xFF) {
            out_.push_back('\0');  // byte stuffing
        }
        accumulator_ = 0;
        count_ = 0;
    }
    std::string& out_;
    std::uint8_t accumulator_ = 0;
    int count_ = 0;
};

std::string make_jpeg(std::uint64_t variant) {
    // The standard luminance DC table; the AC table has one symbol, end-of-block, coded as one 0 bit.
    static const std::array<std::uint8_t, 16> kDcCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    std::array<std::uint32_t, 12> dc_code{};
    std::array<int, 12> dc_length{};
    {
        std::uint32_t code = 0;
        int symbol = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < kDcCounts[static_cast<std::size_t>(length - 1)]; ++i) {
                dc_code[static_cast<std::size_t>(symbol)] = code++;
                dc_length[static_cast<std::size_t>(symbol)] = length;
                ++symbol;
            }
            code <<= 1;
        }
    }

    std::string out = "\xFF\xD8";
    out += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    out += std::string("\xFF\xDB\x00\x43\x00", 5);
    out += std::string(64, '\x10');  // every coefficient quantised by 16
    out += std::string("\xFF\xC0\x00\x0B\x08", 5);
    put_u16_be(out, kSide);
    put_u16_be(out, kSide);
    out += std::string("\x01\x01\x11\x00", 4);
    out += std::string("\xFF\xC4\x00\x1F\x00", 5);
    out.append(reinterpret_cast<const char*>(kDcCounts.data()), kDcCounts.size());
    for (int symbol = 0; symbol < 12; ++symbol) {
        out.push_back(static_cast<char>(symbol));
    }
    out += std::string("\xFF\xC4\x00\x14\x10\x01", 6);
    out += std::string(15, '\0');
    out.push_back('\0');
    // A comment of varied bytes brings the file to a few kilobytes, as real photos of a listing are.
    const std::size_t comment_length = 1500 + mix64(variant) % 1500;
    out += "\xFF\xFE";
    put_u16_be(out, static_cast<unsigned>(comment_length + 2));
    for (std::size_t i = 0; i < comment_length; ++i) {
        out.push_back(static_cast<char>('a' + mix64(variant + i) % 26));
    }
    out += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);

    JpegBitWriter bits(out);
    int previous = 0;
    for (int block = 0; block < (kSide / 8) * (kSide / 8); ++block) {
        // A flat block of grey p has the DC coefficient 8 * (p - 128); quantised by 16 that is (p - 128) / 2.
        const int grey = static_cast<int>(mix64(variant * 131 + static_cast<std::uint64_t>(block)) % 256);
        const int dc = (grey - 128) / 2;
        const int difference = dc - previous;
        previous = dc;
        int magnitude = difference < 0 ? -difference : difference;
        int category = 0;
        while (magnitude > 0) {
            ++category;
            magnitude >>= 1;
        }
        bits.put(dc_code[static_cast<std::size_t>(category)], dc_length[static_cast<std::size_t>(category)]);
        if (category > 0) {
            const int value = difference < 0 ? difference + (1 << category) - 1 : difference;
            bits.put(static_cast<std::uint32_t>(value), category);
        }
        bits.put(0, 1);  // end of block
    }
    bits.flush();
    out += "\xFF\xD9";
    return out;
}

// ---- PNG ----

std::uint32_t crc32(const std::string& data, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = from; i < data.size(); ++i) {
        crc = table[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

void put_png_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    put_u32_be(out, crc32(out, start));
}

std::string make_png(std::uint64_t variant) {
    std::string raw;
    for (int y = 0; y < kSide; ++y) {
        raw.push_back('\0');  // filter: none
        for (int x = 0; x < kSide; ++x) {
            const std::uint64_t cell = mix64(variant * 977 + static_cast<std::uint64_t>((y / 4) * 8 + x / 4));
            raw.push_back(static_cast<char>(cell & 0xFF));
            raw.push_back(static_cast<char>((cell >> 8) & 0xFF));
            raw.push_back(static_cast<char>((cell >> 16) & 0xFF));
        }
    }
    // zlib stream of one stored (uncompressed) deflate block.
    std::string zlib = "\x78\x01";
    zlib.push_back('\x01');
    put_u16_le(zlib, static_cast<unsigned>(raw.size()));
    put_u16_le(zlib, static_cast<unsigned>(~raw.size() & 0xFFFF));
    zlib += raw;
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_u32_be(zlib, (b << 16) | a);

    std::string header;
    put_u32_be(header, kSide);
    put_u32_be(header, kSide);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

    std::string out = "\x89PNG\r\n\x1A\n";
    put_png_chunk(out, "IHDR", header);
    put_png_chunk(out, "IDAT", zlib);
    put_png_chunk(out, "IEND", "");
    return out;
}

// ---- GIF ----

std::string make_gif(std::uint64_t variant) {
    constexpr int kColours = 128;  // 7-bit indices; LZW codes start at 8 bits
    std::string out = "GIF89a";
    put_u16_le(out, kSide);
    put_u16_le(out, kSide);
    out.push_back(static_cast<char>(0xF6));  // global colour table of 2^(6+1) entries
    out.push_back('\0');
    out.push_back('\0');
    for (int i = 0; i < kColours; ++i) {
        const std::uint64_t colour = mix64(variant * 613 + static_cast<std::uint64_t>(i));
        out.push_back(static_cast<char>(colour & 0xFF));
        out.push_back(static_cast<char>((colour >> 8) & 0xFF));
        out.push_back(static_cast<char>((colour >> 16) & 0xFF));
    }
    out.push_back(',');
    put_u16_le(out, 0);
    put_u16_le(out, 0);
    put_u16_le(out, kSide);
    put_u16_le(out, kSide);
    out.push_back('\0');
    out.push_back('\x07');  // LZW minimum code size

    // Every pixel is sent as its own 8-bit code, with a clear code often enough that the decoder's
    // table never reaches 256 entries, so the code size never grows.
    constexpr std::uint32_t kClear = kColours, kEnd = kColours + 1;
    std::string data;
    std::uint32_t accumulator = 0;
    int bit_count = 0;
    auto put_code = [&](std::uint32_t code) {
        accumulator |= code << bit_count;
        bit_count += 8;
        while (bit_count >= 8) {
            data.push_back(static_cast<char>(accumulator & 0xFF));
            accumulator >>= 8;
            bit_count -= 8;
        }
    };
    for (int pixel = 0; pixel < kSide * kSide; ++pixel) {
        if (pixel % 100 == 0) {
            put_code(kClear);
        }
        const int x = pixel % kSide, y = pixel / kSide;
        put_code(static_cast<std::uint32_t>(mix64(variant + static_cast<std::uint64_t>((y / 8) * 4 + x / 8)) %
                                            kColours));
    }
    put_code(kEnd);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<char>(length));
        out.append(data, at, length);
    }
    out.push_back('\0');
    out.push_back(';');
    return out;
}

}  // namespace

std::string make_picture(PictureFormat format, std::uint64_t variant) {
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
