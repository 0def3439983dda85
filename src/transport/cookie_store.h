// The process's one cookie store, shared by every request and by the desktop program's browser.
//
// The store lives in the network layer (every request that leaves cookies to the network layer reads and
// feeds it directly) and is persisted as a Netscape cookie file: loaded once when the store is made,
// rewritten at most once a second after changes, written once more when the store ends. Session cookies
// are kept in the file too, so a login made in the browser survives a restart. The file is replaced
// atomically with owner-only permissions, so a crash or a full disk never leaves half a file; a write
// that fails stays pending and is tried again (next flush, and when the store ends), and the failure
// listener hears of it.
//
// Limits, as browsers keep them: at most 180 cookies per host (the cookie's domain) and 3,000 in all,
// the oldest dropped first; a cookie whose name and value together pass 4 KB is refused. The file lists
// the cookies oldest first, so their age survives a restart.
//
// Thread-safe: every operation runs on the network thread and may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::transport {

class NetworkLoop;

struct Cookie {
    std::string domain;  // a host, or ".example.com" for a cookie that its subdomains receive too
    bool include_subdomains = false;
    std::string path = "/";
    bool secure = false;
    bool http_only = false;
    std::int64_t expires = 0;  // seconds since 1970-01-01 UTC; 0 for a session cookie
    std::string name;
    std::string value;
};

class CookieStore {
  public:
    // `cookie_file`: GBK path of the cookie file; empty keeps the cookies in memory only.
    CookieStore(NetworkLoop& loop, std::string cookie_file);
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // Stores the cookie of a Set-Cookie value ("name=value; path=/; expires=...") received from `host`.
    // Honours Domain (only the host itself or a parent of it), Path, Expires, Max-Age, Secure and
    // HttpOnly; a value without "=", with a foreign domain or beyond 4 KB is ignored. False when nothing
    // was stored.
    bool set_cookie(std::string_view host, std::string_view set_cookie_value);
    // The cookies of one response, in the order received, stored in one step. Returns how many were kept.
    std::size_t set_cookies(std::string_view host, const std::vector<std::string>& set_cookie_values);
    // Stores (or replaces) a cookie given field by field, as the browser reports it.
    bool add_cookie(const Cookie& cookie);
    // Removes the cookie with this domain, path and name, if there is one.
    void remove_cookie(std::string_view domain, std::string_view path, std::string_view name);
    // Every unexpired cookie.
    std::vector<Cookie> list_cookies() const;
    // The value of a Cookie header for a request to host and path ("a=1; b=2"), longest paths first;
    // secure cookies only for a secure request. Empty when none matches.
    std::string cookie_header_for(std::string_view host, std::string_view path, bool secure) const;

    // Called on the network thread after the stored cookies changed (checked at most every 250 ms). The
    // listener must return promptly and must not wait for another thread (it may call this store, or post
    // work to the window thread); the network stands still while it runs.
    void set_change_listener(std::function<void()> listener);
    // Called on the network thread when writing the cookie file failed (the write stays pending). Same
    // rules as the change listener.
    void set_write_failure_listener(std::function<void()> listener);
    // Writes the cookie file now when the cookies changed since it was last written (or a write is
    // pending). False when that write failed: the front ends report it (a line on standard error, or in
    // the operation log), as the write at the store's end reports nothing.
    bool flush();
    // The cookie file's GBK path; empty for a store in memory only.
    const std::string& file() const;

    // For the transport: the network library's share object holding the cookies, and a note that a
    // transfer may have changed them.
    void* share_handle() const;
    void note_possible_change();

  private:
    struct State;
    void run(const std::function<void()>& job) const;
    void flush_if_due();

    NetworkLoop& loop_;
    std::unique_ptr<State> state_;
};

// Parses a Set-Cookie value received from `host` at time `now` (seconds since 1970 UTC). Nothing for a
// value that names no cookie or sets a domain that the host does not belong to.
std::optional<Cookie> parse_set_cookie(std::string_view host, std::string_view set_cookie_value,
                                       std::int64_t now);

inline constexpr std::size_t kMaxCookiesPerHost = 180;
inline constexpr std::size_t kMaxCookies = 3000;
inline constexpr std::size_t kMaxCookieBytes = 4096;  // name and value together

// The cookie as one line of a Netscape cookie file, and back.
std::string netscape_line(const Cookie& cookie);
// Nothing for a comment line or one that is not a cookie.
std::optional<Cookie> parse_netscape_line(std::string_view line);

// The cookies of a cookie file's text, oldest first, within the store's limits: the last line for a
// domain, path and name wins; expired cookies and those beyond 4 KB are left out. Only the lines from
// the end back to the oldest cookie kept are parsed, so a file of any length costs little more than
// reading it.
std::vector<Cookie> read_cookie_file(std::string_view text);

}  // namespace quorvane::transport
