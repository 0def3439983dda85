#include "generation/picture_helpers.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace quorvane::generation {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// MD5, fetched from the provider once: fetching it again for every digest costs more than the digest of a
// short text. The object is shared by every thread and kept for the life of the process.
const EVP_MD* md5() {
    static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
}

bool starts_with(std::string_view hex, std::string_view prefix) {
    // A header shorter than the prefix is compared whole, as the first N characters of a short text are
    // the text itself; it then cannot equal a longer prefix.
    return hex.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string header_hex(std::string_view data) {
    std::string hex;
    hex.reserve(data.size() * 2);
    for (unsigned char byte : data) {
        hex.push_back(kUpperHex[byte >> 4]);
        hex.push_back(kUpperHex[byte & 0x0F]);
    }
    return hex;
}

std::string picture_type(std::string_view data) {
    const std::string hex = header_hex(data.substr(0, 10));
    struct Signature {
        std::string_view prefix;
        std::string_view type;
    };
    static constexpr std::array<Signature, 15> kSignatures = {{
        {"FFD8", "jpg"},
        {"0000020000", "tga"},
        {"0000100000", "tga"},
        {"474946383961", "gif"},
        {"474946383761", "gif"},
        {"89504E47", "png"},
        {"424D", "bmp"},
        {"0A", "pcx"},
        {"4D4D", "tiff"},
        {"4949", "tiff"},
        {"0000010001002020", "ico"},
        {"00001001002020", "ico"},
        {"0000020001002020", "cur"},
        {"464F524D", "iff"},
        {"52494646", "ani"},
    }};
    for (const Signature& signature : kSignatures) {
        if (starts_with(hex, signature.prefix)) {
            return std::string(signature.type);
        }
    }
    return hex.substr(0, 10) + ".JPG";
}

std::string full_digest(std::string_view value) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), value.data(), value.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        return {};
    }
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kLowerHex[digest[i] >> 4]);
        hex.push_back(kLowerHex[digest[i] & 0x0F]);
    }
    return hex;
}

std::string short_digest(std::string_view value) {
    const std::string full = full_digest(value);
    return full.size() == 32 ? full.substr(8, 16) : std::string();
}

std::string percent_encode(std::string_view value) {
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (unsigned char byte : value) {
        encoded.push_back('%');
        encoded.push_back(kUpperHex[byte >> 4]);
        encoded.push_back(kUpperHex[byte & 0x0F]);
    }
    return encoded;
}

}  // namespace quorvane::generation
