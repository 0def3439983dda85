/*
 * Converts cookies between Qt's QNetworkCookie and the transport's Cookie, and runs CookieBridge,
 * which mirrors changes each way. shared_ holds every cookie both sides are believed to have,
 * keyed by domain, path and name. Each direction updates it before passing a change on, so the
 * echo that comes back compares equal and stops. Store changes reach the browser through a diff of
 * the whole store; browser signals reach the store one cookie at a time.
 */
#include "gui/browser/cookie_bridge.h"

#include <QDateTime>
#include <QMetaObject>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <set>

namespace quorvane::gui::browser {

namespace {

bool same_cookie(const transport::Cookie& a, const transport::Cookie& b) {
    return a.domain == b.domain && a.include_subdomains == b.include_subdomains && a.path == b.path &&
           a.secure == b.secure && a.http_only == b.http_only && a.expires == b.expires && a.name == b.name &&
           a.value == b.value;
}

std::string host_of(const transport::Cookie& cookie) {
    // The origin needs a bare host, so a subdomain cookie's leading dot goes: ".x.test" gives
    // "x.test".
    return !cookie.domain.empty() && cookie.domain.front() == '.' ? cookie.domain.substr(1) : cookie.domain;
}

// The address the browser is told the cookie came from: a cookie of the host itself is bound to it.
QUrl browser_origin(const transport::Cookie& cookie) {
    return QUrl(QString::fromLatin1(cookie.secure ? "https://" : "http://") +
                QString::fromStdString(host_of(cookie)) + QStringLiteral("/"));
}

}  // namespace

transport::Cookie from_browser_cookie(const QNetworkCookie& cookie) {
    transport::Cookie result;
    result.domain = cookie.domain().toStdString();
    // The leading dot alone decides the flag; to_browser_cookie adds the dot back from it.
    result.include_subdomains = !result.domain.empty() && result.domain.front() == '.';
    result.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
    result.secure = cookie.isSecure();
    result.http_only = cookie.isHttpOnly();
    // A session cookie is stored with expiry 0, which to_browser_cookie turns back into a session
    // cookie by setting no date.
    result.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    result.name = cookie.name().toStdString();
    result.value = cookie.value().toStdString();
    return result;
}

QNetworkCookie to_browser_cookie(const transport::Cookie& cookie) {
    QNetworkCookie result(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
    // A host-only cookie gets no domain, so the browser binds it to the host given by
    // browser_origin.
    if (cookie.include_subdomains) {
        result.setDomain(
            QString::fromStdString(cookie.domain.front() == '.' ? cookie.domain : "." + cookie.domain));
    }
    result.setPath(QString::fromStdString(cookie.path.empty() ? std::string("/") : cookie.path));
    result.setSecure(cookie.secure);
    result.setHttpOnly(cookie.http_only);
    if (cookie.expires != 0) {
        result.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires, Qt::UTC));
    }
    return result;
}

CookieBridge::CookieBridge(QWebEngineCookieStore& browser_cookies, transport::CookieStore& store,
                           QObject* parent)
    : QObject(parent), browser_cookies_(browser_cookies), store_(store) {
    connect(&browser_cookies_, &QWebEngineCookieStore::cookieAdded, this, &CookieBridge::browser_added);
    connect(&browser_cookies_, &QWebEngineCookieStore::cookieRemoved, this, &CookieBridge::browser_removed);
    copy_store_to_browser();
    store_.set_change_listener([this] {
        // Network thread: only a note to the GUI thread, at most one waiting at a time.
        if (!copy_queued_.exchange(true)) {
            QMetaObject::invokeMethod(
                this, [this] { copy_store_to_browser(); }, Qt::QueuedConnection);
        }
    });
}

CookieBridge::~CookieBridge() {
    store_.set_change_listener({});
}

void CookieBridge::copy_store_to_browser() {
    // Cleared before the store is read, so a change reported during the copy queues another copy
    // instead of being lost.
    copy_queued_ = false;
    std::set<Key> present;
    for (const transport::Cookie& cookie : store_.list_cookies()) {
        Key key{cookie.domain, cookie.path, cookie.name};
        present.insert(key);
        auto known = shared_.find(key);
        if (known != shared_.end() && same_cookie(known->second, cookie)) {
            continue;
        }
        shared_[key] = cookie;
        browser_cookies_.setCookie(to_browser_cookie(cookie), browser_origin(cookie));
    }
    for (auto it = shared_.begin(); it != shared_.end();) {
        if (present.count(it->first) != 0) {
            ++it;
            continue;
        }
        browser_cookies_.deleteCookie(to_browser_cookie(it->second), browser_origin(it->second));
        it = shared_.erase(it);
    }
}

void CookieBridge::browser_added(const QNetworkCookie& added) {
    const transport::Cookie cookie = from_browser_cookie(added);
    Key key{cookie.domain, cookie.path, cookie.name};
    auto known = shared_.find(key);
    if (known != shared_.end() && same_cookie(known->second, cookie)) {
        return;  // the browser's echo of a cookie that came from the store
    }
    // Recorded before the store hears of it, so the copy its change report triggers finds the
    // cookie unchanged and does not send it back.
    shared_[key] = cookie;
    store_.add_cookie(cookie);
}

void CookieBridge::browser_removed(const QNetworkCookie& removed) {
    const transport::Cookie cookie = from_browser_cookie(removed);
    Key key{cookie.domain, cookie.path, cookie.name};
    auto known = shared_.find(key);
    if (known == shared_.end() || known->second.value != cookie.value) {
        return;  // an older value replaced by one the bridge has already passed on
    }
    // Erased before the store removes it, so the copy that follows has nothing left to delete in
    // the browser.
    shared_.erase(known);
    store_.remove_cookie(cookie.domain, cookie.path, cookie.name);
}

}  // namespace quorvane::gui::browser
