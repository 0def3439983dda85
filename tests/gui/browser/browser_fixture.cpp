/*
 * Builds what the browser tests share: a surface whose event pumping runs the Qt event loop, a
 * polling wait, and a Collection wired to a running sim. The Collection constructor points the
 * settings at the sim's hosts and then picks the engine. The web engine gets a profile and a
 * cookie bridge between the profile's cookie store and the transport's cookies. The headless
 * engine gets a callback that pumps the surface while it waits. context() bundles the members into
 * the context the listing code takes, and collect() runs "add to list" on it.
 */
#include "browser_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineProfile>
#include <algorithm>
#include <chrono>

#include "common/encoding.h"
#include "listing/add_to_list.h"
#include "listing/page_range.h"
#include "ui/control_names.h"
#include "window/page_range_window.h"

namespace quorvane::testing {

void PumpingSurface::process_events() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PumpingSurface::process_events_for(int milliseconds) {
    QEventLoop loop;
    // Negative durations are clamped to zero, so the loop still runs once and quits on its next
    // pass.
    QTimer::singleShot(std::max(milliseconds, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // `done` is checked before the deadline, so a condition that holds just as time runs out still
    // returns true. A timeout of 0 checks it once. Each wait in between is one 10 ms pass of the
    // event loop.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

namespace {

transport::TransportSettings transport_settings(std::string cookie_file, int page_timeout_seconds) {
    transport::TransportSettings settings;
    settings.cookie_file = std::move(cookie_file);
    settings.page_timeout_seconds = page_timeout_seconds;
    return settings;
}

}  // namespace

Collection::Collection(const SimProcess& sim, Engine engine, std::string cookie_file,
                       int page_timeout_seconds)
    : transport(transport_settings(std::move(cookie_file), page_timeout_seconds)) {
    settings.endpoints.offer_detail_host = sim.host("detail");
    settings.endpoints.security_check_host = sim.host("sec");
    settings.endpoints.login_page = "http://" + sim.host("login") + "/member/signin.htm";
    // Long enough for a page of the sim to load in the web engine within the 3 cycles a page takes.
    settings.network.browser_pause_ms = 20;
    if (engine == Engine::web) {
        profile = gui::browser::make_browser_profile();
        bridge = std::make_unique<gui::browser::CookieBridge>(*profile->cookieStore(), transport.cookies());
        browser = std::make_unique<gui::browser::WebEngineBrowser>(*profile);
    } else {
        browser = std::make_unique<markup::HeadlessBrowser>(transport, [this] { surface.process_events(); });
    }
    // Log lines lose their date-and-time prefix by cutting at the first double space, keeping the
    // spaces. "stamp  线程：1 …" becomes "  线程：1 …". A line with no double space is kept whole.
    surface.on_append_text([this](ui::ControlId, std::string_view text) {
        const std::string utf8 = common::gbk_to_utf8(text);
        const std::size_t own = utf8.find("  ");
        log.push_back(own == std::string::npos ? utf8 : utf8.substr(own));
    });
    // Confirming the page-range window writes its answer into this Collection's `plan`, which
    // later listing calls read.
    surface.set_click_handler(ui::page_range::kConfirmButton,
                              [this] { window::confirm_page_range(surface, plan); });
}

// The browser and the bridge were built on the profile, so they are released first, and in this
// order, before any other member is destroyed.
Collection::~Collection() {
    browser.reset();
    bridge.reset();
    profile.reset();
}

listing::CollectionContext Collection::context(listing::ListingMode mode, const std::string& address) {
    return {reporter, items, transport, *browser, settings, mode, address, plan, busy};
}

void Collection::collect(listing::ListingMode mode, const std::string& address) {
    listing::add_to_list(context(mode, address));
}

// Counts log lines equal to `text`, not lines that merely contain it.
std::size_t Collection::lines_with(const std::string& text) const {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), text));
}

}  // namespace quorvane::testing
