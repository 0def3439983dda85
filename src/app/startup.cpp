#include "app/startup.h"

#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "common/stamps.h"
#include "credentials/credential_bootstrap.h"
#include "generation/package_location.h"
#include "transport/transport.h"

namespace quorvane::app {

RunDirectory resolve_run_directory(std::optional<std::string_view> home) {
    std::filesystem::path directory;
    if (home && !home->empty()) {
        directory = std::filesystem::path(std::string(*home));
    } else if (const char* env = std::getenv("QUORVANE_HOME"); env != nullptr && *env != '\0') {
        directory = env;
    } else {
        const char* user_home = std::getenv("HOME");
        directory =
            std::filesystem::path(user_home != nullptr ? user_home : ".") / ".local/share/quorvane-tessaly";
    }
    std::error_code error;
    std::string name = std::filesystem::absolute(directory, error).lexically_normal().native();
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    RunDirectory result;
    result.native = name;
    const std::optional<std::string> gbk = common::path_as_gbk(result.native);
    if (!gbk) {
        result.status = RunDirectoryStatus::NotGbk;
        return result;
    }
    std::filesystem::create_directories(result.native, error);
    if (!std::filesystem::is_directory(result.native, error)) {
        result.status = RunDirectoryStatus::CannotCreate;
        return result;
    }
    result.status = RunDirectoryStatus::Ready;
    result.path = *gbk;
    return result;
}

transport::TransportSettings transport_settings_for(std::string_view run_directory,
                                                    const settings::Settings& settings) {
    transport::TransportSettings transport_settings;
    transport_settings.cookie_file = common::join_path(run_directory, "cookies.txt");
    transport_settings.page_timeout_seconds = settings.network.page_timeout_seconds;
    transport_settings.api_timeout_seconds = settings.network.api_timeout_seconds;
    return transport_settings;
}

settings::Settings load_run_settings(std::string_view run_directory) {
    return settings::load_settings(settings::options_file_path(run_directory));
}

credentials::CredentialPool load_startup_credentials(ui::WindowSurface& surface,
                                                     transport::Transport& transport,
                                                     const settings::Endpoints& endpoints) {
    return credentials::load_credentials(surface, endpoints.config_base, [&](const std::string& address) {
        std::string method;
        std::string referer;
        return transport.com_http_request(address, method, referer);
    });
}

std::string default_save_path(std::string_view run_directory) {
    return common::join_path(run_directory, "aliT" + std::to_string(common::second_stamp()) + ".csv");
}

void apply_default_save_path(ui::WindowSurface& surface, std::string_view run_directory, AppState& state) {
    const std::string path = default_save_path(run_directory);
    surface.write_text(ui::main_window::kSavePathBox, path);
    const generation::PackageLocation location = generation::derive_location(path);
    state.save_folder = location.save_folder;
    state.base_name = location.base_name;
}

}  // namespace quorvane::app
