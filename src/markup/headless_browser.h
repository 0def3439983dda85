// HeadlessBrowser: the browser engine without a window. It loads a page with the transport's page profile
// (so it shares the process's cookie store with every other request, the login cookie included), reads
// it like a browser (load_page: the charset of its byte-order mark, header or meta element, a reload for
// a late meta charset, the parse and the rendering) and follows a meta refresh when its delay has passed.
//
// Loading is asynchronous, as in a browser: navigate() starts it on a thread of the browser and returns at
// once; ready() and busy() tell when it has ended, so a caller that waits in cycles reads the page within
// its own budget whatever the server does. A load that does not complete (no answer, a broken one, a new
// navigation) leaves no document. All members are called from one thread (the window thread).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "markup/browser_engine.h"
#include "transport/transport.h"

namespace quorvane::markup {

class HeadlessBrowser final : public BrowserEngine {
  public:
    // The transport must outlive the browser. The wait hook is accepted for the engines' common shape and
    // never runs: a page loads on a thread of its own, so the caller has nothing to wait for.
    explicit HeadlessBrowser(transport::Transport& transport, transport::WaitHook wait_hook = {});
    ~HeadlessBrowser() override;
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // Starts loading `address`; the previous load, if any, is abandoned and its document dropped.
    void navigate(std::string_view address) override;
    // The address asked for while the first document loads; then the document's title, or the address
    // after redirects when it has none.
    std::string title() override;
    bool ready() override;
    bool busy() override;
    std::string document_markup() override;

    // The address the last finished load ended at, after redirects (GBK).
    std::string current_address();

    // Blocks until the current load has ended (for tests and benchmarks that want the page at once).
    void wait_until_loaded();

  private:
    class Load;

    void start(std::string address);
    // Takes over a finished load and starts a due meta refresh.
    void update();

    transport::Transport& transport_;
    std::unique_ptr<Load> load_;
    std::string address_;
    std::string title_;
    std::string markup_;
    bool loading_ = false;
    std::optional<std::string> refresh_address_;
    std::chrono::steady_clock::time_point refresh_due_;
};

}  // namespace quorvane::markup
