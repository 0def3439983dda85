#include "settings/settings.h"

#include "common/files.h"
#include "common/gbk_text.h"
#include "settings/profile_file.h"

namespace quorvane::settings {

std::string options_file_path(std::string_view run_directory) {
    return common::join_path(common::join_path(run_directory, "options"), "options.ini");
}

Settings load_settings(std::string_view options_path) {
    Settings settings;
    std::string text;
    if (!common::read_file(options_path, text)) {
        return settings;
    }
    auto read_text = [&](std::string_view key, std::string& target) {
        std::string value = read_profile_string(text, "ENDPOINTS", key);
        if (!value.empty()) {
            target = std::move(value);
        }
    };
    Endpoints& e = settings.endpoints;
    read_text("config_base", e.config_base);
    read_text("api_gateway", e.api_gateway);
    read_text("offer_detail_host", e.offer_detail_host);
    read_text("item_detail_host", e.item_detail_host);
    read_text("security_check_host", e.security_check_host);
    read_text("login_page", e.login_page);
    read_text("sample_shop", e.sample_shop);

    auto read_number = [&](std::string_view key, int& target) {
        const std::int64_t value = common::text_to_int(read_profile_string(text, "NETWORK", key));
        if (value > 0 && value <= 24 * 3600 * 1000) {
            target = static_cast<int>(value);
        }
    };
    read_number("page_timeout", settings.network.page_timeout_seconds);
    read_number("api_timeout", settings.network.api_timeout_seconds);
    read_number("browser_pause_ms", settings.network.browser_pause_ms);
    return settings;
}

}  // namespace quorvane::settings
