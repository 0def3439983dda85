// WebEngineBrowser: the desktop program's off-screen browser (the main window's 超文本浏览框3) over a Qt
// WebEngine page.
//
// Navigation, title, ready state and busy flag follow the page's signals. The markup is read from the
// live document (its compatibility mode and the document element's outer HTML, asked of the page in a
// script world of its own), parsed again and written by render_markup: the legacy form for a document in
// quirks mode ("BackCompat"), the standards form otherwise. The result is GBK already.
//
// Nothing here can hang the caller: a page that never finishes stays busy (the browser fetch then reads
// it when its cycles run out), a renderer process that ends leaves no document, and the markup is waited
// for at most the markup time-out, processing window events meanwhile; a page that has not answered by
// then (a script that never returns) counts as no document, and is replaced by a fresh page. No document
// means empty markup, for which the browser fetch falls back to a plain page request. GUI thread only.
#pragma once

#include <QObject>
#include <QUrl>
#include <memory>
#include <string>
#include <string_view>

#include "markup/browser_engine.h"

class QWebEnginePage;
class QWebEngineProfile;

namespace quorvane::gui::browser {

inline constexpr int kDefaultMarkupTimeoutMs = 10000;

class WebEngineBrowser final : public QObject, public markup::BrowserEngine {
    Q_OBJECT

  public:
    // `profile` must outlive the browser. `markup_timeout_ms`: the longest wait for the page's answer
    // when the markup is read.
    explicit WebEngineBrowser(QWebEngineProfile& profile, int markup_timeout_ms = kDefaultMarkupTimeoutMs,
                              QObject* parent = nullptr);
    ~WebEngineBrowser() override;

    void navigate(std::string_view address) override;
    // The page's title, or its current address when the title is empty or only repeats the address.
    // From a navigation until the page shows another address, finishes loading or its renderer ends: the
    // address asked for, never the title of the page being left.
    std::string title() override;
    // True once the last navigation has finished loading (successfully or not) or its renderer ended.
    bool ready() override;
    // True while the last navigation is still loading.
    bool busy() override;
    std::string document_markup() override;

    // The page now in use (replaced after a page stopped answering).
    QWebEnginePage& page() { return *page_; }

  private:
    enum class LoadState { none, loading, loaded, failed, ended };

    void make_page();

    QWebEngineProfile& profile_;
    std::unique_ptr<QWebEnginePage> page_;
    int markup_timeout_ms_;
    LoadState state_ = LoadState::none;
    QUrl pending_address_;  // the navigation's address until the page moved on from the old one
};

}  // namespace quorvane::gui::browser
