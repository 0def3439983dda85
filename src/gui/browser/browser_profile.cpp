/*
 * Makes the program's web profile: cache in memory, no persistent cookies, GBK as default
 * encoding, images on, plugins and script-opened windows off.
 */
#include "gui/browser/browser_profile.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace quorvane::gui::browser {

std::unique_ptr<QWebEngineProfile> make_browser_profile(QObject* parent) {
    // No storage name is given, so Qt WebEngine makes this profile off the record.
    auto profile = std::make_unique<QWebEngineProfile>(parent);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    settings->setDefaultTextEncoding(QStringLiteral("GBK"));
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    return profile;
}

}  // namespace quorvane::gui::browser
