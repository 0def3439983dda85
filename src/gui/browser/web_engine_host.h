// WebEngineHost: the desktop program's web engine as one piece, made when it is first needed (the first
// list page read through the browser, or the login window): the profile, its cookie bridge to the
// transport's store, the off-screen browser, and the web views of the login window.
#pragma once

#include <QObject>
#include <memory>
#include <string_view>

#include "transport/cookie_store.h"

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace quorvane::gui::browser {

class CookieBridge;
class WebEngineBrowser;

class WebEngineHost final : public QObject {
    Q_OBJECT

  public:
    // `store` (the transport's) must outlive the host. GUI thread only.
    explicit WebEngineHost(transport::CookieStore& store, QObject* parent = nullptr);
    ~WebEngineHost() override;

    QWebEngineProfile& profile() { return *profile_; }
    // The off-screen browser (超文本浏览框3).
    WebEngineBrowser& browser() { return *browser_; }

    // Fills `placeholder` with a web view on the program's profile, starts loading `address` (GBK) in it
    // and returns the view (owned by the placeholder). The login window's 互联网浏览器1.
    QWebEngineView* show_page_in(QWidget& placeholder, std::string_view address);

  private:
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<CookieBridge> bridge_;
    std::unique_ptr<WebEngineBrowser> browser_;
};

}  // namespace quorvane::gui::browser
