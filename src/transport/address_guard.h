// Link-local addresses (169.254.0.0/16, fe80::/10) are where cloud hosts answer with their metadata and
// credentials; an answer's picture address or a redirect from a hostile server must not reach them. The
// guard sits where the network library opens a connection, after the name is resolved and before any
// packet leaves, so every hop of a redirect chain and every address a name resolves to is checked. A
// refused address fails the request as a connection that could not be made. Loopback stays allowed.
//
// Internal to the transport.
#pragma once

#include <curl/curl.h>
#include <sys/socket.h>

namespace quorvane::transport {

// True for an IPv4 address in 169.254.0.0/16, an IPv6 address in fe80::/10, or such an IPv4 address
// written as IPv6 (::ffff:169.254.x.y).
bool is_link_local(const sockaddr* address);

// Makes the transfer refuse to connect to a link-local address.
void refuse_link_local_connections(CURL* easy);

}  // namespace quorvane::transport
