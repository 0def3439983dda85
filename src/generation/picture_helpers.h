// Small pure functions that name picture files: the type of a downloaded picture from its first bytes, the
// MD5 digests that make names, and the percent-encoding of characters in picture addresses.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::generation {

// Every byte as two upper-case hexadecimal digits, in order, without separators.
std::string header_hex(std::string_view data);

// The file extension for the data, judged from its first 10 bytes ("jpg", "png", "gif", ...). Data of no
// known type gives the first 10 hex digits of its header followed by ".JPG" (".JPG" alone for no data).
std::string picture_type(std::string_view data);

// MD5 of the GBK bytes, as 32 lower-case hexadecimal digits.
std::string full_digest(std::string_view value);

// Digits 9 to 24 (counting from 1) of full_digest: 16 lower-case hexadecimal digits.
std::string short_digest(std::string_view value);

// "%" and two upper-case hexadecimal digits for every GBK byte of the value.
std::string percent_encode(std::string_view value);

}  // namespace quorvane::generation
