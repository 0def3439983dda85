#include "gui/browser/web_engine_browser.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <optional>

#include "common/encoding.h"
#include "markup/html_page.h"
#include "markup/render_markup.h"

namespace quorvane::gui::browser {

namespace {

// Marks the document shown before a navigation, so that a navigation that never got as far as a new
// document is not read as the old page.
const QString kMarkOldDocument = QStringLiteral("window.__quorvaneLeft = true;");

// The document's mode and its document element's outer HTML; null for a marked (old) document or one
// without a document element.
const QString kReadDocument = QStringLiteral(
    "(function () {"
    "  if (window.__quorvaneLeft || !document.documentElement) return null;"
    "  return [document.compatMode, document.documentElement.outerHTML];"
    "})()");

QString to_qstring(std::string_view gbk) {
    const std::u16string text = common::gbk_to_utf16(gbk);
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::string to_gbk(const QString& text) {
    return common::utf16_to_gbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<std::size_t>(text.size())));
}

// Renders the outer HTML that the page handed back. The doctype is not part of it; a standards-mode
// document gets one again so that the parser builds the same tree the page has.
std::string render(const QString& compat_mode, const QString& outer_html) {
    const bool quirks = compat_mode == QStringLiteral("BackCompat");
    std::string html = quirks ? std::string() : std::string("<!DOCTYPE html>");
    html += outer_html.toStdString();
    const markup::MarkupDocument document = markup::parse_html(html);
    return markup::render_markup(document,
                                 quirks ? markup::MarkupForm::legacy : markup::MarkupForm::standards);
}

}  // namespace

WebEngineBrowser::WebEngineBrowser(QWebEngineProfile& profile, int markup_timeout_ms, QObject* parent)
    : QObject(parent), profile_(profile), markup_timeout_ms_(markup_timeout_ms) {
    make_page();
}

WebEngineBrowser::~WebEngineBrowser() = default;

void WebEngineBrowser::make_page() {
    page_ = std::make_unique<QWebEnginePage>(&profile_);
    state_ = LoadState::none;
    page_->setAudioMuted(true);
    pending_address_.clear();
    connect(page_.get(), &QWebEnginePage::loadStarted, this, [this] { state_ = LoadState::loading; });
    connect(page_.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        pending_address_.clear();
        if (state_ != LoadState::ended) {
            state_ = ok ? LoadState::loaded : LoadState::failed;
        }
    });
    connect(page_.get(), &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        const auto same = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;
        if (url.adjusted(same) != pending_address_.adjusted(same)) {
            pending_address_.clear();
        }
    });
    connect(page_.get(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                pending_address_.clear();
                state_ = LoadState::ended;
            });
}

void WebEngineBrowser::navigate(std::string_view address) {
    if (state_ == LoadState::loaded || state_ == LoadState::loading) {
        page_->runJavaScript(kMarkOldDocument, QWebEngineScript::ApplicationWorld);
    }
    state_ = LoadState::loading;
    const QUrl url(to_qstring(address), QUrl::TolerantMode);
    page_->load(url);
    pending_address_ = url;
}

std::string WebEngineBrowser::title() {
    if (!pending_address_.isEmpty()) {
        return to_gbk(pending_address_.toString());
    }
    const QString title = page_->title();
    const QUrl url = page_->url();
    if (title.isEmpty() || title == url.toString() || title == url.toString(QUrl::RemoveScheme).mid(2)) {
        return to_gbk(url.toString());
    }
    return to_gbk(title);
}

bool WebEngineBrowser::ready() {
    return state_ != LoadState::loading;
}

bool WebEngineBrowser::busy() {
    return state_ == LoadState::loading;
}

std::string WebEngineBrowser::document_markup() {
    if (state_ == LoadState::none || state_ == LoadState::failed || state_ == LoadState::ended) {
        return {};
    }
    struct Answer {
        std::optional<QVariant> value;
        QPointer<QEventLoop> loop;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;
    page_->runJavaScript(kReadDocument, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->value = value;
        if (answer->loop) {
            answer->loop->quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto ended =
        connect(page_.get(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    deadline.start(markup_timeout_ms_);
    if (!answer->value) {
        loop.exec();
    }
    disconnect(ended);
    answer->loop = nullptr;
    if (!answer->value && state_ != LoadState::ended) {
        // The page is stuck in a script of its own: it would keep the next navigation waiting too, so
        // the browser starts again with a fresh page.
        make_page();
        return {};
    }
    if (state_ == LoadState::ended) {
        return {};
    }
    const QVariantList parts = answer->value->toList();
    if (parts.size() != 2) {
        return {};
    }
    return render(parts[0].toString(), parts[1].toString());
}

}  // namespace quorvane::gui::browser
