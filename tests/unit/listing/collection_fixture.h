// A listing collection without a network or a window: a reporter that records what the collection reports
// and counts its pauses instead of waiting, a scripted browser engine, and the context that ties them to an
// item list, a plan and a mode.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "listing/collection_context.h"

namespace quorvane::listing::testing {

class RecordingReporter : public CollectionReporter {
  public:
    void log_line(std::string_view text) override { log.push_back(common::gbk_to_utf8(text)); }
    void rows_added(int row_count) override { counts.push_back(row_count); }
    void add_button_enabled(bool enabled) override { button_enabled = enabled; }
    bool ask_page_range(ListingPlan& plan) override {
        ++prompts;
        return answer_range ? answer_range(plan) : false;
    }
    void keep_responsive() override { ++hooks; }
    void pause(int milliseconds) override {
        ++pauses;
        pause_ms = milliseconds;
    }

    std::vector<std::string> log;  // UTF-8, without the date-time text
    std::vector<int> counts;       // the row counts reported, in order
    bool button_enabled = true;
    int prompts = 0;
    // Answers the page-range prompt; none: closed without a range.
    std::function<bool(ListingPlan&)> answer_range;
    int hooks = 0;
    int pauses = 0;
    int pause_ms = -1;
};

// Serves markup by address; ready (and idle) a given number of pauses after each navigation.
class FakeBrowser : public markup::BrowserEngine {
  public:
    explicit FakeBrowser(const RecordingReporter& reporter) : reporter_(reporter) {}

    void navigate(std::string_view address) override {
        navigations.emplace_back(address);
        started_at_ = reporter_.pauses;
        if (on_navigate) {
            on_navigate();
        }
    }
    std::string title() override { return title_text; }
    bool ready() override { return reporter_.pauses - started_at_ >= ready_after_pauses; }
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
    const RecordingReporter& reporter_;
    int started_at_ = 0;
};

struct Collection {
    Collection() {
        settings.endpoints.security_check_host = "sec.test";
        settings.endpoints.offer_detail_host = "detail.test";
        settings.endpoints.item_detail_host = "item.test";
        settings.network.browser_pause_ms = 7;
    }
    CollectionContext context() {
        return {reporter, items, transport, browser, settings, mode, address, plan, busy};
    }

    RecordingReporter reporter;
    itemlist::ItemList items;
    transport::Transport transport;
    FakeBrowser browser{reporter};
    settings::Settings settings;
    ListingMode mode = ListingMode::None;
    std::string address;  // GBK, as typed into the box
    ListingPlan plan;
    BusyState busy;
    const std::vector<std::string>& log = reporter.log;
};

}  // namespace quorvane::listing::testing
