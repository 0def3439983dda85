// The names of the [ENDPOINTS] and [NETWORK] sections of options.ini and of their keys. The settings
// reader and the sandbox marketplace (which prints an [ENDPOINTS] section pointing at itself) both use
// these, so the two never drift apart.
#pragma once

#include <string_view>

namespace quorvane::settings::keys {

inline constexpr std::string_view kEndpointsSection = "ENDPOINTS";
inline constexpr std::string_view kConfigBase = "config_base";
inline constexpr std::string_view kApiGateway = "api_gateway";
inline constexpr std::string_view kOfferDetailHost = "offer_detail_host";
inline constexpr std::string_view kItemDetailHost = "item_detail_host";
inline constexpr std::string_view kSecurityCheckHost = "security_check_host";
inline constexpr std::string_view kLoginPage = "login_page";
inline constexpr std::string_view kSampleShop = "sample_shop";

inline constexpr std::string_view kNetworkSection = "NETWORK";
inline constexpr std::string_view kPageTimeout = "page_timeout";
inline constexpr std::string_view kApiTimeout = "api_timeout";
inline constexpr std::string_view kBrowserPauseMs = "browser_pause_ms";

}  // namespace quorvane::settings::keys
