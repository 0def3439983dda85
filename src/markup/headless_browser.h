// HeadlessBrowser: the browser engine without a window. It loads a page with the transport's page profile
// (so it shares the process's cookie store with every other request, the login cookie included), decodes
// the body by its declared charset (the HTTP header, else a meta element, else GBK), and parses and
// renders it like a browser (render_html).
#pragma once

#include <string>
#include <string_view>

#include "markup/browser_engine.h"
#include "transport/transport.h"

namespace quorvane::markup {

class HeadlessBrowser final : public BrowserEngine {
  public:
    // The transport must outlive the browser. The wait hook runs while a page loads (empty: none).
    explicit HeadlessBrowser(transport::Transport& transport, transport::WaitHook wait_hook = {});

    // Loads the page before returning (the transport's page time-out applies), so the engine is ready and
    // idle afterwards. An address that cannot be fetched leaves no document.
    void navigate(std::string_view address) override;
    std::string title() override { return title_; }
    bool ready() override { return true; }
    bool busy() override { return false; }
    std::string document_markup() override { return markup_; }

    // The address the last navigation ended at, after redirects (GBK).
    const std::string& current_address() const { return address_; }

  private:
    transport::Transport& transport_;
    transport::WaitHook wait_hook_;
    std::string address_;
    std::string title_;
    std::string markup_;
};

// The page's bytes decoded to UTF-8 by the charset of its headers or meta element; GBK when it names none
// or one that is unknown.
std::string decode_page(std::string_view bytes, std::string_view header_block);

}  // namespace quorvane::markup
