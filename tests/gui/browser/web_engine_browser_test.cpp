// The Qt WebEngine browser engine against the sandbox marketplace: the same rows as the headless engine
// for every list-page kind, the lock line and the login, the login kept over a restart, and the ways a
// page can fail (a renderer that ends, a script that never returns, a server that never answers).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QEventLoop>
#include <QNetworkCookie>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "browser_fixture.h"
#include "catalogue.h"
#include "common/encoding.h"
#include "gui/browser/chromium_environment.h"
#include "itemlist/item_list.h"
#include "listing/browser_fetch.h"
#include "support/browser_pages.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"
#include "ui/control_names.h"
#include "window/sidebar.h"

namespace quorvane::testing {
namespace {

using gui::browser::WebEngineBrowser;

const std::vector<std::string> kFlags = {"--seed", "17", "--shops", "6", "--offers-per-shop", "20"};
// A host of the sim without its port, as cookies name it.
std::string cookie_host(const SimProcess& sim, const std::string& name) {
    const std::string host = sim.host(name);
    return host.substr(0, host.find(':'));
}

const std::string kLockLine = "  线程：1  阿里锁定，请换账号登陆或换IP或稍后再试！\r\n";

struct Outcome {
    std::vector<itemlist::ItemRow> rows;
    std::vector<std::string> log;
};

Outcome collect_with(const SimProcess& sim, Engine engine, listing::ListingMode mode,
                     const std::string& address, int pause_ms = 20) {
    Collection c(sim, engine);
    c.settings.network.browser_pause_ms = pause_ms;
    c.collect(mode, address);
    return {c.items.rows(), c.log};
}

TEST(WebEngineBrowser, EveryListPageKindGivesWhatTheHeadlessBrowserGives) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    std::string error;
    const sim::Catalogue catalogue(*sim::parse_sim_options(kFlags, error), sim.port());
    // Shops 1 to 4: the classic page (legacy form, template 1), shop street (standards form, template 3),
    // new mall (template 4), classic with the fall-back markers; and one category list page.
    std::vector<std::pair<listing::ListingMode, std::string>> cases;
    for (int number = 1; number <= 4; ++number) {
        cases.emplace_back(listing::ListingMode::Shop,
                           "http://" + sim.host("shop" + std::to_string(number)) + "/");
    }
    const sim::Shop& shop2 = catalogue.shops()[1];
    cases.emplace_back(listing::ListingMode::List,
                       catalogue.category_address(shop2, shop2.categories.front()));
    for (const auto& [mode, address] : cases) {
        SCOPED_TRACE(address);
        const Outcome headless = collect_with(sim, Engine::headless, mode, address);
        const Outcome web = collect_with(sim, Engine::web, mode, address);
        ASSERT_FALSE(headless.rows.empty());
        EXPECT_EQ(web.rows, headless.rows);
        EXPECT_EQ(web.log, headless.log);
    }
}

TEST(WebEngineBrowser, RendersTheLiveDocumentInTheFormOfItsMode) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    Collection headless(sim, Engine::headless);
    Collection web(sim, Engine::web);
    for (const std::string shop : {"shop1", "shop2"}) {  // quirks mode, standards mode
        const std::string address = "http://" + sim.host(shop) + "/page/offerlist.htm?&pageNum=1";
        headless.browser->navigate(address);
        web.browser->navigate(address);
        ASSERT_TRUE(wait_until([&] { return web.browser->ready() && headless.browser->ready(); }, 10000));
        EXPECT_FALSE(web.browser->busy());
        EXPECT_EQ(web.browser->title(), headless.browser->title());
        EXPECT_EQ(web.browser->document_markup(), headless.browser->document_markup());
    }
}

// The pages that trip a naive reader: both engines give the same rows and log lines (the lock lines
// included), and the same rendered markup.
TEST(WebEngineBrowser, PagesThatTripANaiveReaderGiveWhatTheHeadlessBrowserGives) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    Collection headless(sim, Engine::headless);
    Collection web(sim, Engine::web);
    for (const BrowserPageCase& c : browser_page_cases()) {
        // Chromium lays out 200,000 nested elements slowly on the offscreen platform (more than the 16
        // cycles); 20,000 reach far below the depth limit all the same.
        const std::string kind = c.kind == "deep-200000" ? "deep-20000" : c.kind;
        SCOPED_TRACE(kind);
        const std::string address = browser_page_address(sim.host(c.shop), kind);
        // Pauses long enough for every page to load within the first cycle; Chromium follows a refresh only
        // once the refreshing page has finished, so that one gets the program's own pause.
        const int pause_ms = kind == "refresh-lock" ? 200 : 50;
        const Outcome from_headless =
            collect_with(sim, Engine::headless, listing::ListingMode::List, address, pause_ms);
        const Outcome from_web =
            collect_with(sim, Engine::web, listing::ListingMode::List, address, pause_ms);
        EXPECT_EQ(from_headless.rows.size(), c.rows);
        EXPECT_EQ(std::count(from_headless.log.begin(), from_headless.log.end(), kLockLine),
                  static_cast<std::ptrdiff_t>(c.lock_lines));
        EXPECT_EQ(from_web.rows, from_headless.rows);
        EXPECT_EQ(from_web.log, from_headless.log);

        headless.browser->navigate(address);
        web.browser->navigate(address);
        ASSERT_TRUE(wait_until([&] { return web.browser->ready() && headless.browser->ready(); }, 20000));
        if (c.kind == "refresh-lock") {
            // The refresh has led both to the security check, and the check's page has loaded (its title
            // can show before its document does, on a busy machine).
            ASSERT_TRUE(wait_until(
                [&] {
                    return web.browser->title().find(web.settings.endpoints.security_check_host) !=
                               std::string::npos &&
                           web.browser->ready() && !web.browser->document_markup().empty();
                },
                10000));
        }
        EXPECT_EQ(web.browser->title(), headless.browser->title());
        const std::string web_markup = web.browser->document_markup();
        const std::string headless_markup = headless.browser->document_markup();
        EXPECT_EQ(web_markup.size(), headless_markup.size());
        EXPECT_TRUE(web_markup == headless_markup)
            << "first difference at byte "
            << std::mismatch(web_markup.begin(), web_markup.end(), headless_markup.begin(),
                             headless_markup.end())
                       .first -
                   web_markup.begin();
    }
}

// The sim's login page, filled in and sent in the login view the way a user does it.
void log_in(QWebEnginePage& page, const std::string& login_address) {
    // The page outlives this function: the connection ends with `scope`, before `loaded` goes.
    bool loaded = false;
    QObject scope;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &scope, [&loaded](bool) { loaded = true; });
    page.load(QUrl(QString::fromStdString(login_address)));
    ASSERT_TRUE(wait_until([&] { return loaded; }, 10000));
    page.runJavaScript(
        QStringLiteral("document.querySelector('input[name=loginId]').value = 'buyer';"
                       "document.querySelector('input[name=password]').value = 'secret';"
                       "document.getElementById('login-form').submit();"));
    ASSERT_TRUE(
        wait_until([&] { return page.url().path() == QStringLiteral("/member/signin_done.htm"); }, 15000));
}

TEST(WebEngineBrowser, TheLockLineThenALoginInTheBrowserBringsTheRowsAndOutlivesARestart) {
    std::vector<std::string> flags = kFlags;
    flags.insert(flags.end(), {"--lock-after", "2"});
    SimProcess sim(flags);
    ASSERT_TRUE(sim.running());
    TempDir home;
    const std::string cookie_file = (home.path() / "cookies.txt").string();
    const std::string shop1 = "http://" + sim.host("shop1") + "/";
    std::vector<itemlist::ItemRow> all_rows;
    {
        Collection c(sim, Engine::web, cookie_file);
        c.collect(listing::ListingMode::Shop, shop1);
        // The first page and list page 1 came through; later pages landed on the security check, whose
        // page has no title, so the browser's title is its address.
        EXPECT_GE(c.lines_with(kLockLine), 2u);
        EXPECT_EQ(c.items.row_count(), 8);

        c.transport.fetch_page("http://" + sim.main_host() + "/__reset");
        QWebEnginePage login_view(c.profile.get());
        log_in(login_view, c.settings.endpoints.login_page);
        // The browser's login cookie is in the transport's store: page requests carry it as well.
        ASSERT_TRUE(wait_until(
            [&] {
                return c.transport.cookies()
                           .cookie_header_for(cookie_host(sim, "shop1"), "/", false)
                           .find("login_ticket=") != std::string::npos;
            },
            5000));

        c.log.clear();
        c.items.clear();
        c.collect(listing::ListingMode::Shop, shop1);
        EXPECT_EQ(c.lines_with(kLockLine), 0u);
        EXPECT_EQ(c.items.row_count(), 20);
        all_rows = c.items.rows();
    }
    // The program starts again with the same run directory: the login is still there.
    Collection again(sim, Engine::web, cookie_file);
    again.transport.fetch_page("http://" + sim.main_host() + "/__reset");
    again.collect(listing::ListingMode::Shop, shop1);
    EXPECT_EQ(again.lines_with(kLockLine), 0u);
    EXPECT_EQ(again.items.rows(), all_rows);
}

TEST(WebEngineBrowser, ANewNavigationNeverShowsTheTitleOfThePageItLeaves) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    Collection c(sim, Engine::web);
    WebEngineBrowser& browser = static_cast<WebEngineBrowser&>(*c.browser);
    const std::string& lock_host = c.settings.endpoints.security_check_host;
    // The security check has no title: its address, with the lock host, stands for it.
    browser.navigate("http://" + lock_host + "/checkcode.htm");
    ASSERT_TRUE(wait_until([&] { return browser.ready(); }, 10000));
    ASSERT_NE(browser.title().find(lock_host), std::string::npos);

    // Until the next page is there, a lock check must not see the security check again.
    const std::string shop = "http://" + sim.host("shop1") + "/";
    browser.navigate(shop);
    EXPECT_EQ(browser.title(), shop);
    ASSERT_TRUE(wait_until([&] { return browser.ready(); }, 10000));
    EXPECT_EQ(browser.title().find(lock_host), std::string::npos);
    EXPECT_NE(browser.title(), shop);  // the shop page's own title
}

TEST(WebEngineBrowser, CookiesOfPageRequestsReachTheBrowserAndItsRemovalsReachTheStore) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    Collection c(sim, Engine::web);
    WebEngineBrowser& browser = static_cast<WebEngineBrowser&>(*c.browser);
    const std::string page = "http://" + sim.host("shop2") + "/";
    browser.navigate(page);
    ASSERT_TRUE(wait_until([&] { return browser.ready(); }, 10000));

    // Cookies that reach the store (as a page request's would) are copied into the browser.
    // `scope` ends the connection before `seen` goes; the profile lives on in `c`.
    std::vector<QNetworkCookie> seen;
    QObject scope;
    QObject::connect(c.profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, &scope,
                     [&seen](const QNetworkCookie& cookie) { seen.push_back(cookie); });
    ASSERT_TRUE(c.transport.cookies().set_cookie(cookie_host(sim, "shop2"), "visit=abc; Path=/"));
    ASSERT_TRUE(c.transport.cookies().set_cookie(cookie_host(sim, "shop2"),
                                                 "wide=1; Domain=" + cookie_host(sim, "shop2") + "; Path=/"));
    ASSERT_TRUE(wait_until([&] { return seen.size() >= 2; }, 5000)) << seen.size();
    for (const QNetworkCookie& cookie : seen) {
        SCOPED_TRACE(cookie.name().toStdString());
        EXPECT_EQ(cookie.domain().startsWith('.'), cookie.name() == "wide");
    }
    // The browser sends them with its next page.
    browser.navigate(page);
    ASSERT_TRUE(wait_until([&] { return browser.ready(); }, 10000));
    QVariant cookies;
    bool answered = false;
    browser.page().runJavaScript(QStringLiteral("document.cookie"), [&](const QVariant& value) {
        cookies = value;
        answered = true;
    });
    ASSERT_TRUE(wait_until([&] { return answered; }, 5000));
    EXPECT_TRUE(cookies.toString().contains(QStringLiteral("visit=abc"))) << cookies.toString().toStdString();
    EXPECT_TRUE(cookies.toString().contains(QStringLiteral("wide=1")));

    // A cookie the page deletes leaves the store too.
    answered = false;
    browser.page().runJavaScript(
        QStringLiteral("document.cookie = 'visit=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/'"),
        [&](const QVariant&) { answered = true; });
    ASSERT_TRUE(wait_until([&] { return answered; }, 5000));
    EXPECT_TRUE(wait_until(
        [&] {
            return c.transport.cookies().cookie_header_for(cookie_host(sim, "shop2"), "/", false) == "wide=1";
        },
        5000))
        << c.transport.cookies().cookie_header_for(cookie_host(sim, "shop2"), "/", false);
    // No echo keeps the two sides busy: the store holds exactly the one cookie, once.
    EXPECT_EQ(c.transport.cookies().list_cookies().size(), 1u);
}

// A server that never answers: each engine's load runs on while the cycles pass, the page is read after the
// last of them, finds no document and falls back to the plain request, whose own time-out (3 s) ends it.
TEST(WebEngineBrowser, APageThatNeverAnswersIsReadAfterTheLastCycleAndFallsBackToAPlainRequest) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    for (const Engine engine : {Engine::headless, Engine::web}) {
        SCOPED_TRACE(engine == Engine::web ? "web" : "headless");
        Collection c(sim, engine, {}, 3);
        c.settings.network.browser_pause_ms = 5;
        const listing::CollectionContext context = c.context();
        // First a page that loads, so that an old document is there to be mistaken for the new one.
        EXPECT_FALSE(listing::fetch_via_browser(
                         context, "http://" + sim.host("shop1") + "/page/offerlist.htm?&pageNum=1")
                         .empty());
        const auto start = std::chrono::steady_clock::now();
        const std::string markup = listing::fetch_via_browser(
            context, "http://127.0.0.1:" + std::to_string(silent.port()) + "/page/offerlist.htm");
        const auto took = std::chrono::steady_clock::now() - start;
        // Not the old page: the plain request's own time-out text, after its 3 s and no page time-out before.
        EXPECT_EQ(markup, transport::page_timeout_message());
        EXPECT_GE(took, std::chrono::seconds(3));
        EXPECT_LT(took, std::chrono::seconds(20));
        if (engine == Engine::web) {
            EXPECT_TRUE(c.browser->busy());
        } else {
            // The headless load is under the same page time-out, begun before the plain request: it has
            // ended (or ends at once) with no document.
            ASSERT_TRUE(wait_until([&] { return c.browser->ready(); }, 5000));
            EXPECT_EQ(c.browser->document_markup(), "");
        }
    }
}

TEST(WebEngineBrowser, ARendererThatEndsOrAScriptThatNeverReturnsLeavesNoDocument) {
    SimProcess sim(kFlags);
    ASSERT_TRUE(sim.running());
    QWebEngineProfile* profile = nullptr;
    auto owned = gui::browser::make_browser_profile();
    profile = owned.get();
    WebEngineBrowser browser(*profile, 1000);
    const std::string page = "http://" + sim.host("shop1") + "/page/offerlist.htm?&pageNum=1";

    // The renderer process ends (killed here) while the page is shown.
    browser.navigate(page);
    ASSERT_TRUE(wait_until([&] { return browser.ready(); }, 10000));
    ASSERT_FALSE(browser.document_markup().empty());
    const qint64 renderer = browser.page().renderProcessPid();
    ASSERT_GT(renderer, 0);
    ::kill(static_cast<pid_t>(renderer), SIGKILL);
    ASSERT_TRUE(wait_until([&] { return browser.document_markup().empty(); }, 10000));
    EXPECT_TRUE(browser.ready());
    EXPECT_FALSE(browser.busy());

    // A page whose script never returns: the markup is given up after the time-out.
    browser.navigate(
        "data:text/html,<title>busy</title><body><script>setTimeout(function(){for(;;){}},0)</script>");
    ASSERT_TRUE(wait_until([&] { return browser.ready(); }, 10000));
    wait_until([] { return false; }, 200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(browser.document_markup(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Both times the browser goes on with the next page.
    browser.navigate(page);
    ASSERT_TRUE(wait_until([&] { return browser.ready(); }, 10000));
    EXPECT_NE(browser.document_markup().find("offerlist"), std::string::npos);
}

TEST(ChromiumEnvironment, TheProgramsSwitchesAreAddedOnceAndTheSandboxOnlyGoesForRoot) {
    using gui::browser::chromium_flags;
    const std::string ours =
        "--disable-gpu --disable-background-networking --disable-component-update "
        "--disable-domain-reliability "
        "--disable-breakpad";
    EXPECT_EQ(chromium_flags("", false), ours);
    EXPECT_EQ(chromium_flags("", true), ours + " --no-sandbox");
    EXPECT_EQ(chromium_flags("--no-sandbox --disable-gpu", true),
              "--no-sandbox --disable-gpu --disable-background-networking --disable-component-update "
              "--disable-domain-reliability --disable-breakpad");
    EXPECT_EQ(chromium_flags("--disable-gpu-compositing", false), "--disable-gpu-compositing " + ours);
}

}  // namespace
}  // namespace quorvane::testing
