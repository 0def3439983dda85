/*
 * Keeps transfers from connecting to link-local addresses. is_link_local classifies a socket
 * address, and open_checked_socket consults it each time the network library opens a connection
 * socket. refuse_link_local_connections installs that callback on one transfer handle.
 */
#include "transport/address_guard.h"

#include <netinet/in.h>

#include <cstdint>

namespace quorvane::transport {
namespace {

bool is_link_local_v4(std::uint32_t host_order) {
    return (host_order & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
}

// The network library's socket opening, with the check first. The library fails the attempt (and tries
// the name's next address, if any) when no socket comes back.
curl_socket_t open_checked_socket(void*, curlsocktype purpose, curl_sockaddr* address) {
    // Only the connection's own socket is checked; sockets opened for other purposes pass
    // unchecked.
    if (purpose == CURLSOCKTYPE_IPCXN && is_link_local(&address->addr)) {
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype, address->protocol);
}

}  // namespace

bool is_link_local(const sockaddr* address) {
    if (address == nullptr) {
        return false;
    }
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return is_link_local_v4(ntohl(v4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        const std::uint8_t* bytes = v6->sin6_addr.s6_addr;
        // fe80::/10 means a first byte of 0xFE and a second byte whose top two bits are 10, which
        // is 0x80 through 0xBF.
        if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) {
            return true;  // fe80::/10
        }
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            // The mapped form carries the IPv4 address in its last four bytes, in network order.
            // Assembling them high byte first gives the same host-order value that ntohl gives.
            const std::uint32_t v4 = (std::uint32_t{bytes[12]} << 24) | (std::uint32_t{bytes[13]} << 16) |
                                     (std::uint32_t{bytes[14]} << 8) | std::uint32_t{bytes[15]};
            return is_link_local_v4(v4);
        }
    }
    return false;
}

void refuse_link_local_connections(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &open_checked_socket);
    // The callback ignores its user pointer, so no data is passed.
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, nullptr);
}

}  // namespace quorvane::transport
