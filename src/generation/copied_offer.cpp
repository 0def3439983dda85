#include "generation/copied_offer.h"

namespace quorvane::generation {

std::string address_host(std::string_view address) {
    const std::size_t scheme = address.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t end = address.find_first_of("/?#", start);
    std::string_view host = address.substr(start, end == std::string_view::npos ? end : end - start);
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
        host.remove_prefix(at + 1);  // no user name or password goes into the history
    }
    return std::string(host);
}

}  // namespace quorvane::generation
