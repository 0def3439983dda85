// Fuzzes the transport's textual rules with arbitrary addresses, header texts and header blocks: target
// parsing, request preparation, cookie texts and Set-Cookie parsing. Checks that a request that would be
// sent has a usable target and clean header lines, and that every parsed cookie survives the cookie file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "transport/cookie_store.h"
#include "transport/cookie_text.h"
#include "transport/prepared_request.h"

using namespace quorvane::transport;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void check_prepared(const PreparedRequest& request) {
    if (!request.sendable) {
        return;
    }
    check(request.target.valid && !request.target.host.empty());
    check(request.target.port >= 1 && request.target.port <= 65535);
    for (unsigned char byte : request.url) {
        check(byte > 0x20 && byte < 0x7F);
    }
    for (const std::string& line : request.header_lines) {
        check(!line.empty() && line.find("\r\n") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // address \x00 extra headers \x00 header block
    std::size_t first = input.find('\0');
    std::string_view address = input.substr(0, first);
    std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
    std::size_t second = rest.find('\0');
    std::string_view extra = rest.substr(0, second);
    std::string_view block = second == std::string_view::npos ? rest : rest.substr(second + 1);

    HttpRequestSpec spec;
    spec.address = std::string(address);
    spec.extra_headers = std::string(extra);
    spec.cookies = "a=1";
    spec.body = std::string(block.substr(0, 16));
    for (const char* method : {"GET", "POST"}) {
        spec.method = method;
        check_prepared(prepare_page_request(spec));
        check_prepared(prepare_api_request(spec));
    }

    std::vector<ReceivedCookie> received;
    page_cookie_text(block, received);
    std::string plain;
    append_plain_cookie_text(block, plain);
    for (const ReceivedCookie& item : api_received_cookies(block)) {
        received.push_back(item);
    }
    for (const ReceivedCookie& item : received) {
        if (const auto cookie =
                parse_set_cookie(page_target(address).host, item.name + "=" + item.data, 1000)) {
            const auto back = parse_netscape_line(netscape_line(*cookie));
            check(back.has_value());
            check(back && netscape_line(*back) == netscape_line(*cookie));
        }
    }
    return 0;
}
