// The settings read once at start from options.ini and handed to the subsystems: the outside endpoints
// ([ENDPOINTS]) and the network time-outs ([NETWORK]). A missing key takes its default.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::settings {

struct Endpoints {
    std::string config_base = "http://127.0.0.1:8790/";  // "/logo.xml" is joined to it
    std::string api_gateway = "gw.open.1688.com";        // host[:port]
    std::string offer_detail_host = "detail.1688.com";
    std::string item_detail_host = "item.taobao.com";
    std::string security_check_host = "sec.1688.com";
    std::string login_page = "https://login.1688.com/member/signin.htm";
    std::string sample_shop = "http://shop1.localhost:8790/";
};

struct NetworkSettings {
    int page_timeout_seconds = 60;
    int api_timeout_seconds = 90;
    int browser_pause_ms = 200;
};

struct Settings {
    Endpoints endpoints;
    NetworkSettings network;
};

// "<run directory>/options/options.ini".
std::string options_file_path(std::string_view run_directory);

// Reads [ENDPOINTS] and [NETWORK] from the options file; missing keys (or a missing file) keep the
// defaults, and a time-out that is not a positive number keeps its default too.
Settings load_settings(std::string_view options_path);

}  // namespace quorvane::settings
