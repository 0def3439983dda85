/*
 * Builds the web engine pieces on one profile and tears them down in an order that suits their
 * dependencies: the cookie bridge and the browser hold references into the profile.
 */
#include "gui/browser/web_engine_host.h"

#include <QLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include "common/encoding.h"
#include "gui/browser/browser_profile.h"
#include "gui/browser/cookie_bridge.h"
#include "gui/browser/web_engine_browser.h"

namespace quorvane::gui::browser {

// Members are made in declaration order, so profile_ exists before the bridge takes its cookie
// store and the browser its page.
WebEngineHost::WebEngineHost(transport::CookieStore& store, QObject* parent)
    : QObject(parent),
      profile_(make_browser_profile()),
      bridge_(std::make_unique<CookieBridge>(*profile_->cookieStore(), store)),
      browser_(std::make_unique<WebEngineBrowser>(*profile_)) {}

WebEngineHost::~WebEngineHost() {
    // Pages before their profile.
    browser_.reset();
    bridge_.reset();
}

QWebEngineView* WebEngineHost::show_page_in(QWidget& placeholder, std::string_view address) {
    QLayout* layout = placeholder.layout();
    if (layout == nullptr) {
        // The placeholder becomes the layout's parent; with no margins, the view fills the
        // placeholder.
        layout = new QVBoxLayout(&placeholder);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* view = new QWebEngineView(profile_.get(), &placeholder);
    layout->addWidget(view);
    const std::u16string text = common::gbk_to_utf16(address);
    view->load(QUrl(QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())),
                    QUrl::TolerantMode));
    return view;
}

}  // namespace quorvane::gui::browser
