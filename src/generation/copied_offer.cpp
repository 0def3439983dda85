#include "generation/copied_offer.h"

#include "common/gbk_text.h"

namespace quorvane::generation {

std::string capped_copied_text(std::string_view gbk) {
    if (gbk.size() <= kCopiedTextBytes) {
        return std::string(gbk);
    }
    // The character that starts at or after the last byte that fits: a double-byte character that would
    // not fit whole is left out.
    return std::string(gbk.substr(0, common::next_char_start(gbk, 0, kCopiedTextBytes - 1)));
}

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
