// Where a request goes: host, port, object path and scheme, read from an address by each profile's rules.
//
// The rules are deliberately textual (they decide exactly which bytes become the host and the object
// path), so they are pure functions that the tests can check case by case.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::transport {

struct RequestTarget {
    std::string host;         // lower-cased
    long port = 80;           // 1 to 65535 when valid
    std::string object_path;  // from the first "/" at or after the host's occurrence; "/" when none
    bool secure = false;      // https on port 443
    bool valid = false;       // a usable host, a port in range and no control bytes in the address
};

// Page profile: the host is the address with every "https://" and then every "http://" removed, cut
// before its first "/" and then before its first ":", lower-cased. The request is secure (port 443) when
// the lower-cased address contains "https://" anywhere; otherwise the port is the number after ":" in the
// host part of the address, 80 without one.
RequestTarget page_target(std::string_view address);

// API profile (http only): the host part is the text after the first "http://" (from the start when
// there is none) up to the next "/"; the host is that part cut before ":" and lower-cased; the port is
// the number after ":", or 80.
RequestTarget api_target(std::string_view address);

// True for a non-empty host name made of ASCII letters, digits, "-", "." and "_" only.
bool is_usable_host(std::string_view host);

// A port text that reads as 0 (empty or not a number) means the default port 80: port 0 never names a
// real port, so it stands for "the scheme's default".
long port_from_text(std::string_view text);

// True when the text holds a byte below 0x20 or 0x7F. Such an address is refused outright: its bytes
// would otherwise end up inside header lines (the Referer line repeats the address), where a CR LF could
// add headers of its own.
bool has_control_bytes(std::string_view text);

// The address handed to the network library: scheme, host, port and the object path with blanks and
// bytes above 0x7F written as %XX, so that every byte reaches the server unchanged after decoding.
std::string target_url(const RequestTarget& target);

// The text with blanks and bytes above 0x7F written as %XX; every other byte unchanged.
std::string encode_unsafe_bytes(std::string_view text);

// The object path without its query, for cookie path matching.
std::string path_without_query(std::string_view object_path);

}  // namespace quorvane::transport
