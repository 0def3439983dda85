#include "markup/headless_browser.h"

#include <mutex>
#include <thread>

#include "common/encoding.h"
#include "common/gbk_text.h"
#include "markup/page_load.h"
#include "transport/request_group.h"
#include "transport/transport.h"

namespace quorvane::markup {

// One page load on a thread of its own: the request (cancellable through its group), then the decoding,
// parsing and rendering, so that a large page never holds the window either.
class HeadlessBrowser::Load {
  public:
    struct Result {
        std::string address;             // after redirects
        std::optional<LoadedPage> page;  // none: no document
    };

    Load(transport::Transport& transport, std::string address)
        : thread_([this, &transport, address = std::move(address)](std::stop_token stop) {
              run(transport, address, stop);
          }) {}

    ~Load() {
        thread_.request_stop();
        group_.cancel();
    }  // the thread is joined here, after its request was cancelled

    // The result once the load has ended.
    std::optional<Result> finished() {
        std::lock_guard lock(mutex_);
        return result_;
    }

    void wait() {
        while (!finished()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    void run(transport::Transport& transport, const std::string& address, const std::stop_token& stop) {
        Result result{address, std::nullopt};
        std::string next = address;
        // A refresh without delay is followed at once, as a browser follows it while the page finishes;
        // a page that keeps refreshing itself stays shown after a number of them.
        for (int hop = 0; hop <= kImmediateRefreshes && !next.empty() && !stop.stop_requested(); ++hop) {
            // The transport's page time-out applies: a silent server ends the load as timed out, with no
            // document.
            transport::PageFetchOptions options;
            options.group = &group_;
            const std::string target = std::move(next);
            transport::HttpResult reply = transport.fetch_page(target, options);
            next.clear();
            result.address = reply.final_address.empty() ? transport::page_request_address(target)
                                                         : std::move(reply.final_address);
            result.page.reset();
            if (reply.status != transport::RequestStatus::Completed || reply.body.empty() ||
                stop.stop_requested()) {
                break;
            }
            result.page = load_page(std::move(reply.body), reply.header_block);
            if (result.page->refresh && result.page->refresh->delay_seconds == 0 &&
                hop < kImmediateRefreshes) {
                next = resolve_address(result.address, common::utf8_to_gbk(result.page->refresh->address));
                result.page->refresh.reset();
            }
        }
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }

    static constexpr int kImmediateRefreshes = 20;

    transport::RequestGroup group_;
    std::mutex mutex_;
    std::optional<Result> result_;
    std::jthread thread_;  // last: it starts once everything it uses exists, and is joined first
};

HeadlessBrowser::HeadlessBrowser(transport::Transport& transport, transport::WaitHook)
    : transport_(transport) {}

HeadlessBrowser::~HeadlessBrowser() = default;

void HeadlessBrowser::navigate(std::string_view address) {
    markup_.clear();
    refresh_address_.reset();
    std::string target(address);
    title_ = target;
    start(std::move(target));
}

void HeadlessBrowser::start(std::string address) {
    load_.reset();
    address_ = address;
    if (common::trim_blanks(address).empty()) {
        loading_ = false;
        return;
    }
    loading_ = true;
    load_ = std::make_unique<Load>(transport_, transport::page_request_address(address));
}

void HeadlessBrowser::update() {
    if (loading_) {
        std::optional<Load::Result> result = load_->finished();
        if (!result) {
            return;
        }
        loading_ = false;
        load_.reset();
        address_ = std::move(result->address);
        if (!result->page) {
            markup_.clear();
            title_ = address_;
            return;
        }
        markup_ = std::move(result->page->markup);
        title_ = result->page->title.empty() ? address_ : std::move(result->page->title);
        if (result->page->refresh) {
            const MetaRefresh& refresh = *result->page->refresh;
            refresh_address_ = resolve_address(address_, common::utf8_to_gbk(refresh.address));
            refresh_due_ = std::chrono::steady_clock::now() + std::chrono::seconds(refresh.delay_seconds);
        }
    }
    if (refresh_address_ && std::chrono::steady_clock::now() >= refresh_due_) {
        // The refreshing page stays shown until the next one has loaded.
        std::string target = std::move(*refresh_address_);
        refresh_address_.reset();
        start(std::move(target));
    }
}

std::string HeadlessBrowser::title() {
    update();
    return title_;
}

bool HeadlessBrowser::ready() {
    update();
    return !loading_;
}

bool HeadlessBrowser::busy() {
    update();
    return loading_;
}

std::string HeadlessBrowser::document_markup() {
    update();
    return markup_;
}

std::string HeadlessBrowser::current_address() {
    update();
    return address_;
}

void HeadlessBrowser::wait_until_loaded() {
    while (loading_) {
        load_->wait();
        update();
    }
}

}  // namespace quorvane::markup
