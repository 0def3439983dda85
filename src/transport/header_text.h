// The header text each profile sends: the caller's lines followed by the profile's default lines.
//
// The tests for a caller's header are plain searches without regard to case: the page profile looks for
// the bare names ("Accept" is therefore also found inside "Accept-Language"), the API profile for the name
// with its colon and blank ("Accept: "). The texts are composed byte for byte; header_lines() then cuts
// them into the lines the network library sends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transport/request_spec.h"

namespace quorvane::transport {

inline constexpr std::string_view kPageAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
    ".NET CLR 3.5.21022)";
inline constexpr std::string_view kApiAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

inline constexpr std::string_view kPageAcceptLine =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
// The accepted types without image/bmp; the API profile and the synchronous request send these.
inline constexpr std::string_view kPlainAcceptTypes =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

inline constexpr std::string_view kFormContentTypeLine =
    "Content-Type: application/x-www-form-urlencoded\r\n";

// The page profile's agent: kPageAgent, or the trimmed value of the caller's own "User-Agent:" line
// (found without regard to case), which also stays in the header text.
std::string page_agent(std::string_view extra_headers);

// The page profile's header text for a GET or a POST: Accept, Referer (suppressed by the "RefererNo"
// marker, whose first exactly written occurrence is removed), Accept-Language and, for non-empty cookies,
// "Cookie: " + cookies + "\r\n\r\n"; a POST with a body then gets Content-Type and Content-Length lines
// when the text lacks them.
std::string page_header_text(const HttpRequestSpec& spec, bool post);

// The API profile's header text: Accept, Referer and Accept-Language lines when the caller's text lacks
// them; a POST with a body gets a Content-Type line when lacking and always a Content-Length line. The
// Cookie header is not part of it (it is added to the request on its own).
std::string api_header_text(const HttpRequestSpec& spec, bool post);

// Cuts a header text at every CR LF and drops the empty pieces, so that the blank line after a page
// profile's Cookie line cannot end the header block early.
std::vector<std::string> header_lines(std::string_view text);

// Cuts at every occurrence of the separator, keeping empty pieces. Byte by byte, unlike the GBK-aware
// text search: the separators of the protocol and of the cookie file (CR LF, tab, ";") are never the
// second byte of a GBK character, so a text that ends in a lone lead byte (a cut address, a mangled cookie
// name) cannot hide one.
std::vector<std::string> split_bytes(std::string_view text, std::string_view separator);

}  // namespace quorvane::transport
