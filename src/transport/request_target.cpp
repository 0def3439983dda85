/*
 * Reads addresses into RequestTargets by plain byte searches, checks the host, port and control
 * bytes, and rebuilds the address for the network library. Every function here is pure and works
 * on the bytes exactly as given.
 */
#include "transport/request_target.h"

#include <cctype>
#include <cstdint>

#include "common/gbk_text.h"

namespace quorvane::transport {
namespace {

using common::find_text;
using common::npos;

bool is_host_byte(unsigned char byte) {
    return std::isalnum(byte) != 0 || byte == '-' || byte == '.' || byte == '_';
}

std::string object_path_after_host(std::string_view address, std::string_view host) {
    std::size_t host_at = common::find_text_nocase(address, host);
    if (host_at == npos) {
        return "/";
    }
    // The search starts at the host, so the slashes of a scheme in front of it are skipped.
    std::size_t slash = find_text(address, "/", host_at);
    return slash == npos ? std::string("/") : std::string(address.substr(slash));
}

std::string_view cut_before(std::string_view text, std::string_view marker) {
    std::size_t at = find_text(text, marker);
    return at == npos ? text : text.substr(0, at);
}

void check_validity(RequestTarget& target, std::string_view address) {
    target.valid = is_usable_host(target.host) && target.port >= 1 && target.port <= 65535 &&
                   !has_control_bytes(address);
}

}  // namespace

bool is_usable_host(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    for (unsigned char byte : host) {
        if (!is_host_byte(byte)) {
            return false;
        }
    }
    return true;
}

long port_from_text(std::string_view text) {
    std::int64_t number = common::text_to_int(text);
    // A result of 0 maps to 80 before the range test, so only negative or oversized numbers give
    // -1.
    if (number == 0) {
        return 80;
    }
    if (number < 0 || number > 65535) {
        return -1;
    }
    return static_cast<long>(number);
}

bool has_control_bytes(std::string_view text) {
    for (unsigned char byte : text) {
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

RequestTarget page_target(std::string_view address) {
    RequestTarget target;
    // Every occurrence is removed, including any inside the path, before the host is cut out.
    std::string rest = common::remove_all(address, "https://");
    rest = common::remove_all(rest, "http://");
    target.host = common::ascii_lower(cut_before(cut_before(rest, "/"), ":"));
    target.object_path = object_path_after_host(address, target.host);
    target.secure = common::contains_text(common::ascii_lower(address), "https://");
    if (target.secure) {
        target.port = 443;
    } else {
        std::string_view host_part = address;
        if (host_part.starts_with("http://")) {
            host_part.remove_prefix(7);
        }
        host_part = cut_before(host_part, "/");
        std::size_t colon = find_text(host_part, ":");
        target.port = colon == npos ? 80 : port_from_text(host_part.substr(colon + 1));
    }
    check_validity(target, address);
    return target;
}

RequestTarget api_target(std::string_view address) {
    RequestTarget target;
    std::string_view host_part = address;
    std::size_t scheme = find_text(address, "http://");
    if (scheme != npos) {
        host_part = address.substr(scheme + 7);
    }
    host_part = cut_before(host_part, "/");
    target.host = common::ascii_lower(cut_before(host_part, ":"));
    std::size_t colon = find_text(host_part, ":");
    target.port = colon == npos ? 80 : port_from_text(host_part.substr(colon + 1));
    target.object_path = object_path_after_host(address, target.host);
    check_validity(target, address);
    return target;
}

std::string encode_unsafe_bytes(std::string_view text) {
    // Each escaped byte takes three characters, so the reservation covers only the unescaped
    // length.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (unsigned char byte : text) {
        // For example, a space becomes "%20" and byte 0xC4 becomes "%C4". A '%' already present is
        // left as it is.
        if (byte == ' ' || byte >= 0x80) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

std::string target_url(const RequestTarget& target) {
    std::string url = target.secure ? "https://" : "http://";
    url += target.host;
    url += ':';
    url += std::to_string(target.port);
    url += encode_unsafe_bytes(target.object_path);
    return url;
}

std::string path_without_query(std::string_view object_path) {
    // The path is cut at whichever of "?" or "#" comes first. For example, "/a#x?y" gives "/a".
    std::size_t query = object_path.find_first_of("?#");
    return std::string(query == std::string_view::npos ? object_path : object_path.substr(0, query));
}

}  // namespace quorvane::transport
