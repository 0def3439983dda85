/*
 * Keeps the process's cookies in the network library's share object and mirrors them to a Netscape
 * cookie file. Public calls parse and filter on the caller's thread, then hand a job to the
 * network loop through run, where State reads the library's cookie list through a helper easy
 * handle, writes cookies back through it, and rewrites the file. Ages held in State::ages, not
 * expiry times, order cookies oldest first, and kept_by_limits drops the oldest beyond the
 * per-host and total limits. Changes set dirty; the loop's round hook calls flush_if_due, which
 * saves at most once per kFlushSpacing, and the destructor saves once more.
 */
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
#include <unordered_map>
#include <unordered_set>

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

// Every written file starts with this line; parse_netscape_line turns it down as a comment when
// the file is read back.
constexpr std::string_view kFileHeader = "# Netscape HTTP Cookie File\n";
// Least gap between two timed saves; flush() and the destructor call save_if_changed directly and
// are not held to it.
constexpr auto kFlushSpacing = std::chrono::milliseconds(1000);

std::int64_t now_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool is_expired(const Cookie& cookie, std::int64_t now) {
    // An expires of 0 marks a session cookie, which never expires here; drop writes 1, a time long
    // past, so the cookie counts as expired.
    return cookie.expires != 0 && cookie.expires <= now;
}

bool too_large(const Cookie& cookie) {
    // Only name and value count: a 4,000-byte name with a 97-byte value is too large, while 4,096
    // bytes in all is not.
    return cookie.name.size() + cookie.value.size() > kMaxCookieBytes;
}

// Identifies a cookie: a later one with the same domain, path and name replaces it.
std::string cookie_key(const Cookie& cookie) {
    // Only the domain is lowercased, so "Example.com" and "example.com" share a key while paths
    // and names stay case-sensitive; a leading dot is kept, so ".a.com" and "a.com" are different
    // keys.
    return ascii_lower(cookie.domain) + '\t' + cookie.path + '\t' + cookie.name;
}

// The host a cookie counts against for the per-host limit.
std::string limit_host(const Cookie& cookie) {
    std::string_view domain = cookie.domain;
    // ".a.com" and "a.com" count against the same host.
    if (domain.starts_with('.')) {
        domain.remove_prefix(1);
    }
    return ascii_lower(domain);
}

// Which of `cookies` (oldest first) the limits keep: the newest 180 of each host, then the newest 3,000.
std::vector<bool> kept_by_limits(const std::vector<Cookie>& cookies) {
    std::vector<bool> kept(cookies.size(), true);
    std::unordered_map<std::string, std::size_t> per_host;
    std::size_t total = 0;
    // Walks from newest to oldest, so the newest cookies of each host take its quota first and the
    // oldest are the ones marked dropped.
    for (std::size_t i = cookies.size(); i-- > 0;) {
        if (too_large(cookies[i]) || ++per_host[limit_host(cookies[i])] > kMaxCookiesPerHost ||
            ++total > kMaxCookies) {
            kept[i] = false;
            if (!too_large(cookies[i])) {
                --total;
            }
        }
    }
    return kept;
}

bool has_field_breaking_bytes(std::string_view text) {
    // Tab separates the file's fields and CR or LF its lines, so any of them inside a field would
    // shift or split the line when it is read back.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
}

bool domain_matches(const Cookie& cookie, std::string_view host) {
    std::string domain = ascii_lower(cookie.domain);
    std::string lower_host = ascii_lower(host);
    // Without include_subdomains only an exact match, ignoring case, counts.
    if (!cookie.include_subdomains) {
        return domain == lower_host;
    }
    std::string_view bare = domain;
    if (bare.starts_with('.')) {
        bare.remove_prefix(1);
    }
    // The byte before the suffix must be a dot: "a.com" matches "x.a.com" but not "xa.com".
    return lower_host == bare || (lower_host.size() > bare.size() && lower_host.ends_with(bare) &&
                                  lower_host[lower_host.size() - bare.size() - 1] == '.');
}

bool path_matches(std::string_view cookie_path, std::string_view request_path) {
    // Matches on whole segments: cookie path "/a" matches "/a" and "/a/b" but not "/ab", and "/a/"
    // matches "/a/b".
    if (!request_path.starts_with(cookie_path)) {
        return false;
    }
    return cookie_path.ends_with('/') || request_path.size() == cookie_path.size() ||
           request_path[cookie_path.size()] == '/';
}

// A cookie the store takes: a usable host, a name, no bytes that break the file's fields, within 4 KB.
bool storable(const Cookie& cookie) {
    return is_usable_host(cookie.domain) && !cookie.name.empty() && !has_field_breaking_bytes(cookie.path) &&
           !has_field_breaking_bytes(cookie.name) && !has_field_breaking_bytes(cookie.value) &&
           !too_large(cookie);
}

}  // namespace

std::vector<Cookie> read_cookie_file(std::string_view text) {
    // Read from the last line back, so that only the lines the limits keep are parsed in full.
    std::vector<Cookie> newest_first;
    std::unordered_set<std::string> seen;
    std::unordered_map<std::string, std::size_t> per_host;
    std::int64_t now = now_seconds();
    std::size_t end = text.size();
    // Stops once kMaxCookies are kept; lines older than that are never parsed.
    while (end > 0 && newest_first.size() < kMaxCookies) {
        // end is one past the line's last byte: for "a\nb" with end 3, the newline is at 1 and the
        // line read is "b".
        std::size_t newline = text.rfind('\n', end - 1);
        std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        std::optional<Cookie> cookie = parse_netscape_line(trim_whitespace(text.substr(start, end - start)));
        // The newest line of a key is met first, so older duplicates fail the insert; a key enters
        // seen even when the per-host limit then refuses the cookie, so no older line with that
        // key is kept instead.
        if (cookie && !is_expired(*cookie, now) && !too_large(*cookie) &&
            seen.insert(cookie_key(*cookie)).second &&
            ++per_host[limit_host(*cookie)] <= kMaxCookiesPerHost) {
            newest_first.push_back(std::move(*cookie));
        }
        end = newline == std::string_view::npos ? 0 : newline;
    }
    // Turned back to oldest first, the order add_all and the ages expect.
    return {std::make_move_iterator(newest_first.rbegin()), std::make_move_iterator(newest_first.rend())};
}

std::optional<Cookie> parse_set_cookie(std::string_view host, std::string_view set_cookie_value,
                                       std::int64_t now) {
    // Splitting on ';' makes the first piece the name=value pair and every later piece an
    // attribute.
    std::vector<std::string> pieces = split_bytes(set_cookie_value, ";");
    // "foo" alone, with no '=', names no cookie and is refused; "=bar" gives an empty name,
    // refused below.
    std::size_t equals = pieces.empty() ? std::string::npos : pieces[0].find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    Cookie cookie;
    cookie.name = trim_whitespace(std::string_view(pieces[0]).substr(0, equals));
    cookie.value = trim_whitespace(std::string_view(pieces[0]).substr(equals + 1));
    // Without a Domain attribute the cookie belongs to this exact host, include_subdomains staying
    // false.
    cookie.domain = ascii_lower(host);
    if (cookie.name.empty() || !is_usable_host(cookie.domain) || has_field_breaking_bytes(cookie.name) ||
        has_field_breaking_bytes(cookie.value)) {
        return std::nullopt;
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
            // A leading dot is ignored, so "Domain=.a.com" and "Domain=a.com" mean the same; an
            // empty domain is skipped as if absent.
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
            // The host must equal the domain or end in a dot plus it: host "x.a.com" may set
            // "a.com", while "b.com" refuses the whole cookie.
            if (!domain_matches(probe, host)) {
                return std::nullopt;
            }
            // Stored with the leading dot, the form netscape_line writes for a subdomain cookie.
            cookie.domain = "." + probe.domain;
            cookie.include_subdomains = true;
        } else if (key == "path") {
            // A path not starting with '/' is ignored and the default "/" kept.
            if (value.starts_with('/') && !has_field_breaking_bytes(value)) {
                cookie.path = value;
            }
        } else if (key == "expires") {
            // curl_getdate gives -1 for text it cannot read, which leaves expires as it was; a
            // Max-Age met earlier wins, and a date at or before 1970 becomes 1, so it reads as
            // expired rather than as a session cookie.
            time_t when = curl_getdate(value.c_str(), nullptr);
            if (when != -1 && !max_age_seen) {
                cookie.expires = when <= 0 ? 1 : static_cast<std::int64_t>(when);
            }
        } else if (key == "max-age") {
            std::int64_t seconds = common::text_to_int(value);
            max_age_seen = true;
            // Max-Age overrides Expires whether it comes before or after it; zero or a negative
            // count becomes 1, the same expired marker drop writes.
            cookie.expires = seconds <= 0 ? 1 : now + seconds;
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.http_only = true;
        }
    }
    return cookie;
}

std::string netscape_line(const Cookie& cookie) {
    std::string line;
    // The file marks HttpOnly cookies with this prefix; parse_netscape_line strips it before its
    // comment test.
    if (cookie.http_only) {
        line += "#HttpOnly_";
    }
    // A subdomain cookie always gets a leading dot in the file: "a.com" with include_subdomains is
    // written as ".a.com" followed by TRUE.
    if (cookie.include_subdomains && !cookie.domain.starts_with('.')) {
        line += '.';
    }
    // Seven tab-separated fields: domain, subdomain flag, path, secure flag, expiry, name, value.
    line += cookie.domain + '\t' + (cookie.include_subdomains ? "TRUE" : "FALSE") + '\t' + cookie.path +
            '\t' + (cookie.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(cookie.expires) + '\t' +
            cookie.name + '\t' + cookie.value;
    return line;
}

std::optional<Cookie> parse_netscape_line(std::string_view line) {
    Cookie cookie;
    // Stripped before the '#' test below, so an HttpOnly line is not taken for a comment; 10 is
    // the prefix's length.
    if (line.starts_with("#HttpOnly_")) {
        cookie.http_only = true;
        line.remove_prefix(10);
    }
    std::vector<std::string> fields = split_bytes(line, "\t");
    // A line still starting with '#' is a comment; six fields are accepted and read as a cookie
    // with an empty value.
    if (line.starts_with('#') || fields.size() < 6 || fields.size() > 7) {
        return std::nullopt;
    }
    cookie.domain = fields[0];
    // Only the exact text "TRUE" sets a flag; anything else reads as false.
    cookie.include_subdomains = fields[1] == "TRUE";
    cookie.path = fields[2];
    cookie.secure = fields[3] == "TRUE";
    cookie.expires = common::text_to_int(fields[4]);
    cookie.name = fields[5];
    cookie.value = fields.size() == 7 ? fields[6] : std::string();
    if (cookie.domain.empty() || cookie.name.empty()) {
        return std::nullopt;
    }
    return cookie;
}

struct CookieStore::State {
    std::string file;
    CURLSH* share = nullptr;
    // One mutex per kind of shared data, indexed by the curl_lock_data the library passes to lock
    // and unlock.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    EasyHandle helper;  // loop thread only: reads and writes the shared cookies
    // The file text of the last successful write, or of the load; save_if_changed compares against
    // it.
    std::string last_saved;
    // Atomic because note_possible_change sets it without going through the loop.
    std::atomic<bool> dirty{false};
    bool write_pending = false;  // the last write failed; the next flush tries again
    std::chrono::steady_clock::time_point last_flush{};
    std::function<void()> listener;
    std::function<void()> failure_listener;
    // The age of every cookie seen, by cookie_key: a cookie keeps its age when replaced. Loop thread only.
    std::unordered_map<std::string, std::uint64_t> ages;
    // Starts at 1 and only grows, so a larger age means a later first sighting.
    std::uint64_t next_age = 1;

    // The share's lock callbacks; their self argument is this State, set as the share's userdata
    // in the constructor.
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
        // On failure the list comes back empty, and cookies() sees no cookies.
        if (curl_easy_getinfo(helper.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) {
            return lines;
        }
        for (curl_slist* item = list; item; item = item->next) {
            lines.emplace_back(item->data);
        }
        curl_slist_free_all(list);
        return lines;
    }

    std::uint64_t age_of(const std::string& key) {
        // A key already seen keeps its first age, so replacing a cookie does not make it newer; a
        // new key takes next_age.
        auto [entry, added] = ages.try_emplace(key, next_age);
        if (added) {
            ++next_age;
        }
        return entry->second;
    }

    // Every unexpired cookie, oldest first, with the limits applied: what they drop leaves the network
    // library's store too. Cookies that the network library took in from responses get their age here,
    // when first seen.
    std::vector<Cookie> cookies() {
        std::vector<std::pair<std::uint64_t, Cookie>> aged;
        std::int64_t now = now_seconds();
        for (const std::string& line : raw_lines()) {
            std::optional<Cookie> cookie = parse_netscape_line(line);
            if (cookie && !is_expired(*cookie, now)) {
                std::uint64_t age = age_of(cookie_key(*cookie));
                aged.emplace_back(age, std::move(*cookie));
            }
        }
        // Orders by age, the order in which each key was first seen.
        std::sort(aged.begin(), aged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Cookie> result;
        result.reserve(aged.size());
        for (auto& [age, cookie] : aged) {
            result.push_back(std::move(cookie));
        }
        std::vector<bool> kept = kept_by_limits(result);
        // Nothing to drop: ages is pruned only once it has grown past twice the cookie count plus
        // 1,024, so 3,000 cookies allow 7,024 entries before the map is rebuilt.
        if (std::find(kept.begin(), kept.end(), false) == kept.end()) {
            if (ages.size() > 2 * result.size() + 1024) {
                forget_ages_except(result);
            }
            return result;
        }
        std::vector<Cookie> within;
        within.reserve(result.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            if (kept[i]) {
                within.push_back(std::move(result[i]));
            } else {
                // Written back as expired, so the library's own store loses it too.
                drop(result[i]);
            }
        }
        forget_ages_except(within);
        return within;
    }

    void forget_ages_except(const std::vector<Cookie>& cookies) {
        std::unordered_map<std::string, std::uint64_t> still;
        for (const Cookie& cookie : cookies) {
            std::string key = cookie_key(cookie);
            // Every cookie passed here came from the aged list above, so ages already holds its
            // key.
            still.emplace(key, ages[key]);
        }
        ages.swap(still);
    }

    void add(const Cookie& cookie) {
        // Aged before the library sees it, so a new cookie is newer than every cookie already
        // stored.
        age_of(cookie_key(cookie));
        // A Netscape-format line given to CURLOPT_COOKIELIST is taken into the shared cookie
        // store.
        curl_easy_setopt(helper.get(), CURLOPT_COOKIELIST, netscape_line(cookie).c_str());
        dirty = true;
    }

    void drop(Cookie cookie) {
        // Rewritten with expiry 1, long past, so the library treats it as expired; its age entry
        // stays until the next prune.
        cookie.expires = 1;
        curl_easy_setopt(helper.get(), CURLOPT_COOKIELIST, netscape_line(cookie).c_str());
        dirty = true;
    }

    // Adds cookies given oldest first, keeping only what the limits would keep of them, so that a flood
    // costs no more than what is kept.
    void add_all(const std::vector<Cookie>& cookies) {
        // The limits are applied to the batch alone; the store-wide limits are applied again by
        // the next cookies() call.
        std::vector<bool> kept = kept_by_limits(cookies);
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            if (kept[i]) {
                add(cookies[i]);
            }
        }
    }

    std::string file_text() {
        // The header is written even with no cookies, so an empty store still gives a file that
        // reads back.
        std::string text(kFileHeader);
        for (const Cookie& cookie : cookies()) {
            text += netscape_line(cookie);
            text += '\n';
        }
        return text;
    }

    // Writes the file when its text changed since the last successful write, or a write is pending.
    // The cookies are the user's logins: the file is readable by its owner only. False when the write
    // failed; it then stays pending.
    bool save_if_changed() {
        // Cleared before the cookies are read, so a change noted during the save sets dirty again
        // for a later round.
        dirty = false;
        last_flush = std::chrono::steady_clock::now();
        std::string text = file_text();
        bool changed = text != last_saved;
        if (!changed && !write_pending) {
            return true;
        }
        // With no file the text is only remembered, so the change listener still fires for a store
        // in memory only.
        if (!file.empty() && !common::write_file_atomically(file, text, 0600)) {
            write_pending = true;
            if (failure_listener) {
                failure_listener();
            }
            return false;
        }
        write_pending = false;
        last_saved = std::move(text);
        // A retry that writes unchanged text clears the pending write without calling the change
        // listener.
        if (changed && listener) {
            listener();
        }
        return true;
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
    // The helper is made on the loop thread, as State expects; loading ends by clearing dirty and
    // recording the text, so a file that loads unchanged is not rewritten by the first flush.
    run([&state] {
        state.helper.reset(curl_easy_init());
        curl_easy_setopt(state.helper.get(), CURLOPT_SHARE, state.share);
        if (!state.file.empty()) {
            if (const std::optional<std::string> text = common::read_file(state.file)) {
                state.add_all(read_cookie_file(*text));
            }
        }
        state.dirty = false;
        state.last_saved = state.file_text();
    });
    // Installed only after loading; it calls flush_if_due every 200 ms, and kFlushSpacing still
    // holds saves to one a second.
    loop_.set_round_hook([this] { flush_if_due(); }, std::chrono::milliseconds(200));
}

CookieStore::~CookieStore() {
    // The hook goes first, so no timed flush runs while the store is being torn down.
    loop_.set_round_hook(nullptr, std::chrono::milliseconds(1000));
    // A last save, then the listeners are cleared and the helper freed, all on the loop thread.
    run([this] {
        state_->save_if_changed();
        state_->listener = nullptr;
        state_->failure_listener = nullptr;
        state_->helper.reset();
    });
    // Cleaned up last, once the helper that used it is gone.
    curl_share_cleanup(state_->share);
}

void CookieStore::run(const std::function<void()>& job) const {
    loop_.run(job);
}

bool CookieStore::set_cookie(std::string_view host, std::string_view set_cookie_value) {
    // True only when that one value was parsed and kept.
    return set_cookies(host, {std::string(set_cookie_value)}) == 1;
}

std::size_t CookieStore::set_cookies(std::string_view host,
                                     const std::vector<std::string>& set_cookie_values) {
    std::vector<Cookie> cookies;
    std::int64_t now = now_seconds();
    for (const std::string& value : set_cookie_values) {
        std::optional<Cookie> cookie = parse_set_cookie(host, value, now);
        // storable adds the 4 KB limit and the path check to what parse_set_cookie tested.
        if (cookie && storable(*cookie)) {
            cookies.push_back(std::move(*cookie));
        }
    }
    if (!cookies.empty()) {
        // One job for the whole response, so its cookies are added together and aged in the order
        // received.
        run([&] { state_->add_all(cookies); });
    }
    return cookies.size();
}

bool CookieStore::add_cookie(const Cookie& cookie) {
    if (!storable(cookie)) {
        return false;
    }
    run([&] { state_->add(cookie); });
    return true;
}

void CookieStore::remove_cookie(std::string_view domain, std::string_view path, std::string_view name) {
    run([&] {
        for (const Cookie& cookie : state_->cookies()) {
            // The domain compares without case, path and name exactly: "A.com" removes "a.com",
            // while a ".a.com" cookie needs the dot given.
            if (common::equals_nocase(cookie.domain, domain) && cookie.path == path && cookie.name == name) {
                state_->drop(cookie);
            }
        }
    });
}

std::vector<Cookie> CookieStore::list_cookies() const {
    std::vector<Cookie> cookies;
    // The cookies come back through the captured vector, which is read only after run has
    // returned.
    run([&] { cookies = state_->cookies(); });
    return cookies;
}

std::string CookieStore::cookie_header_for(std::string_view host, std::string_view path, bool secure) const {
    // An empty path counts as "/".
    std::string request_path = path.empty() ? std::string("/") : std::string(path);
    std::vector<Cookie> matching;
    for (Cookie& cookie : list_cookies()) {
        if (domain_matches(cookie, host) && path_matches(cookie.path, request_path) &&
            (secure || !cookie.secure)) {
            matching.push_back(std::move(cookie));
        }
    }
    // Stable, so cookies with equally long paths keep their oldest-first order: "/a/b" cookies
    // come before "/a" ones, the older first within each.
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
    // Set on the loop, so it never changes while save_if_changed is calling it.
    run([&] { state_->listener = std::move(listener); });
}

void CookieStore::set_write_failure_listener(std::function<void()> listener) {
    run([&] { state_->failure_listener = std::move(listener); });
}

bool CookieStore::flush() {
    bool saved = true;
    run([&] { saved = state_->save_if_changed(); });
    return saved;
}

const std::string& CookieStore::file() const {
    return state_->file;  // set once, before the store is shared
}

void* CookieStore::share_handle() const {
    return state_->share;
}

// Only marks dirty; the next due flush compares the file text to find whether anything really
// changed.
void CookieStore::note_possible_change() {
    state_->dirty = true;
}

void CookieStore::flush_if_due() {
    State& state = *state_;
    // Runs from the round hook; a failed write keeps write_pending and last_flush moves on, so it
    // is retried at most once per kFlushSpacing.
    if ((state.dirty || state.write_pending) &&
        std::chrono::steady_clock::now() - state.last_flush >= kFlushSpacing) {
        state.save_if_changed();
    }
}

}  // namespace quorvane::transport
