#include "transport/cookie_store.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "common/files.h"
#include "common/gbk_text.h"
#include "transport/header_text.h"
#include "transport/network_loop.h"
#include "transport/request_target.h"
#include "transport/transfer.h"

namespace quorvane::transport {
namespace {

using common::ascii_lower;
using common::trim_whitespace;

constexpr std::string_view kFileHeader = "# Netscape HTTP Cookie File\n";
constexpr auto kFlushSpacing = std::chrono::milliseconds(250);

std::int64_t now_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool is_expired(const Cookie& cookie, std::int64_t now) {
    return cookie.expires != 0 && cookie.expires <= now;
}

bool has_field_breaking_bytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
}

bool domain_matches(const Cookie& cookie, std::string_view host) {
    std::string domain = ascii_lower(cookie.domain);
    std::string lower_host = ascii_lower(host);
    if (!cookie.include_subdomains) {
        return domain == lower_host;
    }
    std::string_view bare = domain;
    if (bare.starts_with('.')) {
        bare.remove_prefix(1);
    }
    return lower_host == bare || (lower_host.size() > bare.size() && lower_host.ends_with(bare) &&
                                  lower_host[lower_host.size() - bare.size() - 1] == '.');
}

bool path_matches(std::string_view cookie_path, std::string_view request_path) {
    if (!request_path.starts_with(cookie_path)) {
        return false;
    }
    return cookie_path.ends_with('/') || request_path.size() == cookie_path.size() ||
           request_path[cookie_path.size()] == '/';
}

}  // namespace

bool parse_set_cookie(std::string_view host, std::string_view set_cookie_value, std::int64_t now,
                      Cookie& cookie) {
    std::vector<std::string> pieces = split_bytes(set_cookie_value, ";");
    std::size_t equals = pieces.empty() ? std::string::npos : pieces[0].find('=');
    if (equals == std::string::npos) {
        return false;
    }
    cookie = Cookie{};
    cookie.name = trim_whitespace(std::string_view(pieces[0]).substr(0, equals));
    cookie.value = trim_whitespace(std::string_view(pieces[0]).substr(equals + 1));
    cookie.domain = ascii_lower(host);
    if (cookie.name.empty() || !is_usable_host(cookie.domain) || has_field_breaking_bytes(cookie.name) ||
        has_field_breaking_bytes(cookie.value)) {
        return false;
    }
    bool max_age_seen = false;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        std::size_t attribute_equals = piece.find('=');
        std::string key = ascii_lower(trim_whitespace(piece.substr(0, attribute_equals)));
        std::string value = attribute_equals == std::string_view::npos
                                ? std::string()
                                : trim_whitespace(piece.substr(attribute_equals + 1));
        if (key == "domain") {
            std::string_view domain = value;
            if (domain.starts_with('.')) {
                domain.remove_prefix(1);
            }
            if (domain.empty()) {
                continue;
            }
            Cookie probe;
            probe.domain = ascii_lower(domain);
            probe.include_subdomains = true;
            if (!domain_matches(probe, host)) {
                return false;
            }
            cookie.domain = "." + probe.domain;
            cookie.include_subdomains = true;
        } else if (key == "path") {
            if (value.starts_with('/') && !has_field_breaking_bytes(value)) {
                cookie.path = value;
            }
        } else if (key == "expires") {
            time_t when = curl_getdate(value.c_str(), nullptr);
            if (when != -1 && !max_age_seen) {
                cookie.expires = when <= 0 ? 1 : static_cast<std::int64_t>(when);
            }
        } else if (key == "max-age") {
            std::int64_t seconds = common::text_to_int(value);
            max_age_seen = true;
            cookie.expires = seconds <= 0 ? 1 : now + seconds;
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.http_only = true;
        }
    }
    return true;
}

std::string netscape_line(const Cookie& cookie) {
    std::string line;
    if (cookie.http_only) {
        line += "#HttpOnly_";
    }
    if (cookie.include_subdomains && !cookie.domain.starts_with('.')) {
        line += '.';
    }
    line += cookie.domain + '\t' + (cookie.include_subdomains ? "TRUE" : "FALSE") + '\t' + cookie.path +
            '\t' + (cookie.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(cookie.expires) + '\t' +
            cookie.name + '\t' + cookie.value;
    return line;
}

bool parse_netscape_line(std::string_view line, Cookie& cookie) {
    cookie = Cookie{};
    if (line.starts_with("#HttpOnly_")) {
        cookie.http_only = true;
        line.remove_prefix(10);
    }
    std::vector<std::string> fields = split_bytes(line, "\t");
    if (line.starts_with('#') || fields.size() < 6 || fields.size() > 7) {
        return false;
    }
    cookie.domain = fields[0];
    cookie.include_subdomains = fields[1] == "TRUE";
    cookie.path = fields[2];
    cookie.secure = fields[3] == "TRUE";
    cookie.expires = common::text_to_int(fields[4]);
    cookie.name = fields[5];
    cookie.value = fields.size() == 7 ? fields[6] : std::string();
    return !cookie.domain.empty() && !cookie.name.empty();
}

struct CookieStore::State {
    std::string file;
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    EasyHandle helper;  // loop thread only: reads and writes the shared cookies
    std::string last_saved;
    std::atomic<bool> dirty{false};
    std::chrono::steady_clock::time_point last_flush{};
    std::function<void()> listener;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<State*>(self)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<State*>(self)->locks[data].unlock();
    }

    // Loop thread only.
    std::vector<std::string> raw_lines() {
        std::vector<std::string> lines;
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(helper.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) {
            return lines;
        }
        for (curl_slist* item = list; item; item = item->next) {
            lines.emplace_back(item->data);
        }
        curl_slist_free_all(list);
        return lines;
    }

    std::vector<Cookie> cookies() {
        std::vector<Cookie> result;
        std::int64_t now = now_seconds();
        for (const std::string& line : raw_lines()) {
            Cookie cookie;
            if (parse_netscape_line(line, cookie) && !is_expired(cookie, now)) {
                result.push_back(std::move(cookie));
            }
        }
        return result;
    }

    void add_line(const std::string& line) {
        curl_easy_setopt(helper.get(), CURLOPT_COOKIELIST, line.c_str());
        dirty = true;
    }

    std::string file_text() {
        std::string text(kFileHeader);
        for (const Cookie& cookie : cookies()) {
            text += netscape_line(cookie);
            text += '\n';
        }
        return text;
    }

    void save_if_changed() {
        dirty = false;
        last_flush = std::chrono::steady_clock::now();
        std::string text = file_text();
        if (text == last_saved) {
            return;
        }
        last_saved = text;
        if (!file.empty()) {
            write_atomically(text);
        }
        if (listener) {
            listener();
        }
    }

    // The cookies are the user's logins: the file is readable by its owner only, from its first byte on.
    void write_atomically(const std::string& text) {
        std::filesystem::path temporary = common::native_path(file + ".tmp");
        int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            return;
        }
        std::string_view rest = text;
        while (!rest.empty()) {
            ssize_t written = ::write(descriptor, rest.data(), rest.size());
            if (written <= 0) {
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        bool complete = ::close(descriptor) == 0 && rest.empty();
        std::error_code error;
        if (complete) {
            std::filesystem::rename(temporary, common::native_path(file), error);
        } else {
            std::filesystem::remove(temporary, error);
        }
    }
};

CookieStore::CookieStore(NetworkLoop& loop, std::string cookie_file)
    : loop_(loop), state_(std::make_unique<State>()) {
    State& state = *state_;
    state.file = std::move(cookie_file);
    state.share = curl_share_init();
    curl_share_setopt(state.share, CURLSHOPT_LOCKFUNC, &State::lock);
    curl_share_setopt(state.share, CURLSHOPT_UNLOCKFUNC, &State::unlock);
    curl_share_setopt(state.share, CURLSHOPT_USERDATA, &state);
    curl_share_setopt(state.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(state.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(state.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    run([&state] {
        state.helper.reset(curl_easy_init());
        curl_easy_setopt(state.helper.get(), CURLOPT_SHARE, state.share);
        std::string text;
        if (!state.file.empty() && common::read_file(state.file, text)) {
            for (const std::string& line : split_bytes(text, "\n")) {
                Cookie cookie;
                if (parse_netscape_line(trim_whitespace(line), cookie)) {
                    state.add_line(netscape_line(cookie));
                }
            }
        }
        state.dirty = false;
        state.last_saved = state.file_text();
    });
    loop_.set_round_hook([this] { flush_if_due(); }, std::chrono::milliseconds(200));
}

CookieStore::~CookieStore() {
    loop_.set_round_hook(nullptr, std::chrono::milliseconds(1000));
    run([this] {
        state_->save_if_changed();
        state_->listener = nullptr;
        state_->helper.reset();
    });
    curl_share_cleanup(state_->share);
}

void CookieStore::run(const std::function<void()>& job) const {
    loop_.run(job);
}

bool CookieStore::set_cookie(std::string_view host, std::string_view set_cookie_value) {
    Cookie cookie;
    if (!parse_set_cookie(host, set_cookie_value, now_seconds(), cookie)) {
        return false;
    }
    return add_cookie(cookie);
}

bool CookieStore::add_cookie(const Cookie& cookie) {
    if (!is_usable_host(cookie.domain) || cookie.name.empty() || has_field_breaking_bytes(cookie.path) ||
        has_field_breaking_bytes(cookie.name) || has_field_breaking_bytes(cookie.value)) {
        return false;
    }
    std::string line = netscape_line(cookie);
    run([&] { state_->add_line(line); });
    return true;
}

void CookieStore::remove_cookie(std::string_view domain, std::string_view path, std::string_view name) {
    run([&] {
        for (Cookie cookie : state_->cookies()) {
            if (common::equals_nocase(cookie.domain, domain) && cookie.path == path && cookie.name == name) {
                cookie.expires = 1;
                state_->add_line(netscape_line(cookie));
            }
        }
    });
}

std::vector<Cookie> CookieStore::list_cookies() const {
    std::vector<Cookie> cookies;
    run([&] { cookies = state_->cookies(); });
    return cookies;
}

std::string CookieStore::cookie_header_for(std::string_view host, std::string_view path, bool secure) const {
    std::string request_path = path.empty() ? std::string("/") : std::string(path);
    std::vector<Cookie> matching;
    for (Cookie& cookie : list_cookies()) {
        if (domain_matches(cookie, host) && path_matches(cookie.path, request_path) &&
            (secure || !cookie.secure)) {
            matching.push_back(std::move(cookie));
        }
    }
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
    std::string header;
    for (const Cookie& cookie : matching) {
        if (!header.empty()) {
            header += "; ";
        }
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

void CookieStore::set_change_listener(std::function<void()> listener) {
    run([&] { state_->listener = std::move(listener); });
}

void CookieStore::flush() {
    run([this] { state_->save_if_changed(); });
}

void* CookieStore::share_handle() const {
    return state_->share;
}

void CookieStore::note_possible_change() {
    state_->dirty = true;
}

void CookieStore::flush_if_due() {
    State& state = *state_;
    if (state.dirty && std::chrono::steady_clock::now() - state.last_flush >= kFlushSpacing) {
        state.save_if_changed();
    }
}

}  // namespace quorvane::transport
