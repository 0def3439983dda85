// The web profile that every web view of the program uses: the off-screen browser and the login window.
#pragma once

#include <memory>

class QObject;
class QWebEngineProfile;

namespace quorvane::gui::browser {

// A profile off the record: nothing of it is written to disk by the web engine itself; cookies are kept
// in step with the transport's cookie store (CookieBridge), whose file in the run directory is what
// survives a restart. Pages without a declared charset are read as GBK; the cache lives in memory.
std::unique_ptr<QWebEngineProfile> make_browser_profile(QObject* parent = nullptr);

}  // namespace quorvane::gui::browser
