#include "app/startup.h"

#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "common/stamps.h"
#include "generation/package_location.h"
#include "settings/options_file.h"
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
    const std::string name = common::without_trailing_slashes(
        std::filesystem::absolute(directory, error).lexically_normal().native());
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

std::string default_save_path(std::string_view run_directory) {
    return common::join_path(run_directory, "aliT" + std::to_string(common::second_stamp()) + ".csv");
}

Startup::Startup(std::optional<std::string> home) : home_(std::move(home)) {}

Startup::~Startup() = default;

const RunDirectory& Startup::open(bool reuse_connections) {
    if (open_run_directory().status == RunDirectoryStatus::Ready) {
        load_settings();
        open_transport(reuse_connections);
    }
    return run_directory_;
}

const RunDirectory& Startup::open_run_directory() {
    run_directory_ = resolve_run_directory(home_);
    return run_directory_;
}

void Startup::load_settings() {
    settings_ = load_run_settings(run_directory_.path);
}

void Startup::open_transport(bool reuse_connections) {
    transport::TransportSettings transport_settings = transport_settings_for(run_directory_.path, settings_);
    transport_settings.reuse_connections = reuse_connections;
    transport_ = std::make_unique<transport::Transport>(transport_settings);
}

credentials::CredentialOutcome Startup::load_credentials(AppState& state) {
    credentials::CredentialOutcome outcome =
        credentials::load_credentials(settings_.endpoints.config_base, [this](const std::string& address) {
            std::string method;
            std::string referer;
            return transport_->com_http_request(address, method, referer);
        });
    state.credentials = outcome.pool;
    return outcome;
}

std::string Startup::default_save_path(AppState& state) const {
    const std::string path = app::default_save_path(run_directory_.path);
    state.save_path = path;
    const generation::PackageLocation location = generation::derive_location(path);
    state.save_folder = location.save_folder;
    state.base_name = location.base_name;
    return path;
}

void Startup::load_options(AppState& state) const {
    settings::apply_options(settings::read_options(settings::options_file_path(run_directory_.path)),
                            state.options);
}

}  // namespace quorvane::app
