// A listing collection without a network: a headless surface that counts its pauses instead of waiting, a
// scripted browser engine, and the context that ties them to a plan and a mode.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "listing/collection_context.h"
#include "ui/headless_surface.h"

namespace quorvane::listing::testing {

class CountingSurface : public ui::HeadlessSurface {
  public:
    void process_events_for(int milliseconds) override {
        ++pauses;
        pause_ms = milliseconds;
    }
    int pauses = 0;
    int pause_ms = -1;
};

// Serves markup by address; ready (and idle) a given number of pauses after each navigation.
class FakeBrowser : public markup::BrowserEngine {
  public:
    explicit FakeBrowser(const CountingSurface& surface) : surface_(surface) {}

    void navigate(std::string_view address) override {
        navigations.emplace_back(address);
        started_at_ = surface_.pauses;
        if (on_navigate) {
            on_navigate();
        }
    }
    std::string title() override { return title_text; }
    bool ready() override { return surface_.pauses - started_at_ >= ready_after_pauses; }
    bool busy() override { return !ready(); }
    std::string document_markup() override {
        const auto found = pages.find(navigations.back());
        return found != pages.end() ? found->second : default_page;
    }

    std::map<std::string, std::string> pages;  // GBK markup by address
    std::string default_page = "<HTML><BODY>nothing here</BODY></HTML>";
    std::vector<std::string> navigations;
    std::string title_text = "T";
    int ready_after_pauses = 0;
    std::function<void()> on_navigate;

  private:
    const CountingSurface& surface_;
    int started_at_ = 0;
};

struct Collection {
    Collection() {
        settings.endpoints.security_check_host = "sec.test";
        settings.endpoints.offer_detail_host = "detail.test";
        settings.endpoints.item_detail_host = "item.test";
        settings.network.browser_pause_ms = 7;
        surface.on_append_text([this](ui::ControlId, std::string_view text) {
            // Drop the date-time text: every line's own text starts with two blanks.
            const std::string utf8 = common::gbk_to_utf8(text);
            const std::size_t own = utf8.find("  ");
            log.push_back(own == std::string::npos ? utf8 : utf8.substr(own));
        });
    }
    CollectionContext context() { return {surface, transport, browser, settings, mode, plan, busy}; }

    CountingSurface surface;
    transport::Transport transport;
    FakeBrowser browser{surface};
    settings::Settings settings;
    ListingMode mode;
    ListingPlan plan;
    BusyState busy;
    std::vector<std::string> log;  // UTF-8, without the date-time text
};

}  // namespace quorvane::listing::testing
