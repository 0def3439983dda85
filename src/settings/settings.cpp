/*
 * Loads the program's settings from options.ini, starting from the built-in defaults. A missing
 * file, or a key left out or written empty, keeps that field's default. Each endpoint is read as
 * text from the endpoints section. Each network value is read as a whole number from the network
 * section and used only when it falls in range.
 */
#include "settings/settings.h"

#include "common/files.h"
#include "common/gbk_text.h"
#include "settings/endpoint_keys.h"
#include "settings/profile_file.h"

namespace quorvane::settings {

std::string options_file_path(std::string_view run_directory) {
    return common::join_path(common::join_path(run_directory, "options"), "options.ini");
}

Settings load_settings(std::string_view options_path) {
    Settings settings;
    const std::optional<std::string> file = common::read_file(options_path);
    // An unreadable or missing file returns every default untouched.
    if (!file) {
        return settings;
    }
    const std::string& text = *file;
    auto read_text = [&](std::string_view key, std::string& target) {
        std::string value = read_profile_string(text, keys::kEndpointsSection, key);
        // An empty value cannot clear a default, so "key=" behaves like a missing key.
        if (!value.empty()) {
            target = std::move(value);
        }
    };
    Endpoints& e = settings.endpoints;
    read_text(keys::kConfigBase, e.config_base);
    read_text(keys::kApiGateway, e.api_gateway);
    read_text(keys::kOfferDetailHost, e.offer_detail_host);
    read_text(keys::kItemDetailHost, e.item_detail_host);
    read_text(keys::kSecurityCheckHost, e.security_check_host);
    read_text(keys::kLoginPage, e.login_page);
    read_text(keys::kSampleShop, e.sample_shop);

    auto read_number = [&](std::string_view key, int& target) {
        const std::int64_t value = common::text_to_int(read_profile_string(text, keys::kNetworkSection, key));
        // The same bound, 1 to 86,400,000, applies to all three values, whether seconds or
        // milliseconds: "0", "-5" or "90000000" leave the default.
        if (value > 0 && value <= 24 * 3600 * 1000) {
            target = static_cast<int>(value);
        }
    };
    read_number(keys::kPageTimeout, settings.network.page_timeout_seconds);
    read_number(keys::kApiTimeout, settings.network.api_timeout_seconds);
    read_number(keys::kBrowserPauseMs, settings.network.browser_pause_ms);
    return settings;
}

}  // namespace quorvane::settings
