// The process's one cookie store, shared by every request and by the desktop program's browser.
//
// The store lives in the network layer (every request that leaves cookies to the network layer reads and
// feeds it directly) and is persisted as a Netscape cookie file: loaded when the store is made, rewritten
// within a second of any change, written once more when the store ends. Session cookies are kept in the
// file too, so a login made in the browser survives a restart. The file is written with owner-only
// permissions through a temporary file, so a crash never leaves half a file.
//
// Thread-safe: every operation runs on the network thread and may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
    // HttpOnly; a value without "=" or with a foreign domain is ignored. False when nothing was stored.
    bool set_cookie(std::string_view host, std::string_view set_cookie_value);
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
    // Writes the cookie file now when the cookies changed since it was last written.
    void flush();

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

// Parses a Set-Cookie value received from `host` at time `now` (seconds since 1970 UTC). False for a
// value that names no cookie or sets a domain that the host does not belong to.
bool parse_set_cookie(std::string_view host, std::string_view set_cookie_value, std::int64_t now,
                      Cookie& cookie);

// The cookie as one line of a Netscape cookie file, and back.
std::string netscape_line(const Cookie& cookie);
bool parse_netscape_line(std::string_view line, Cookie& cookie);

}  // namespace quorvane::transport
