// CookieBridge: keeps a web profile's cookies and the transport's cookie store in step, both ways.
//
// The transport's store is the program's one cookie store (its file in the run directory is what keeps a
// login over a restart); the web profile holds a copy. A cookie that a page sets in the browser (the login
// window's login, a list page's cookies) goes into the store at once, so the page requests carry it; a
// cookie that a page request receives reaches the browser once the store reports its change. The store
// reports changes on its network thread: the bridge only queues a note to the GUI thread there, and
// reads the store on the GUI thread, so the network never waits for the window.
//
// Each side's echo of a change made by the other is recognised and goes no further. GUI thread only,
// except the store's change listener, which the bridge installs and removes.
#pragma once

#include <QObject>
#include <atomic>
#include <map>
#include <string>
#include <tuple>

#include "transport/cookie_store.h"

class QNetworkCookie;
class QWebEngineCookieStore;

namespace quorvane::gui::browser {

class CookieBridge final : public QObject {
    Q_OBJECT

  public:
    // Both must outlive the bridge. Copies every cookie of `store` into the browser at once and installs
    // the store's change listener (replacing any other).
    CookieBridge(QWebEngineCookieStore& browser_cookies, transport::CookieStore& store,
                 QObject* parent = nullptr);
    // Removes the store's change listener.
    ~CookieBridge() override;
    CookieBridge(const CookieBridge&) = delete;
    CookieBridge& operator=(const CookieBridge&) = delete;

    // Copies what changed in the store into the browser now (normally done when the store reports a change).
    void copy_store_to_browser();

  private:
    using Key = std::tuple<std::string, std::string, std::string>;  // domain, path, name

    void browser_added(const QNetworkCookie& cookie);
    void browser_removed(const QNetworkCookie& cookie);

    QWebEngineCookieStore& browser_cookies_;
    transport::CookieStore& store_;
    // The cookies both sides are known to hold.
    std::map<Key, transport::Cookie> shared_;
    std::atomic<bool> copy_queued_{false};
};

// A browser cookie in the store's terms, and back (the origin to give the browser with it is made by
// browser_origin). A cookie without a leading "." in its domain is the host's own.
transport::Cookie from_browser_cookie(const QNetworkCookie& cookie);
QNetworkCookie to_browser_cookie(const transport::Cookie& cookie);

}  // namespace quorvane::gui::browser
