#include "generation/controller.h"

#include <string>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/description.h"
#include "generation/main_pictures.h"
#include "generation/offer_extraction.h"
#include "generation/package_location.h"
#include "generation/package_writer.h"
#include "generation/signing.h"
#include "itemlist/item_row.h"
#include "itemlist/list_view.h"
#include "pattern/script_regex.h"
#include "ui/guarded_surface.h"
#include "ui/operation_log.h"
#include "xml/xml_document.h"

namespace quorvane::generation {

using namespace common::literals;
using namespace ui::main_window;

namespace {

std::string decimal(int value) {
    return std::to_string(value);
}

// The controls a run disables at its start and enables again when it closes ("添加到列表" too, through the
// busy rule, since a collection may be running meanwhile).
constexpr ui::ControlId kRunLockedControls[] = {kImportButton, kChangeSavePathButton, kItemList,
                                                kDeleteButton, kClearButton};

void set_enabled(ui::WindowSurface& surface, ui::ControlId control, bool enabled) {
    surface.write_flag(control, ui::FlagProperty::Disabled, !enabled);
}

void enable_controls_after_close(ui::WindowSurface& surface, listing::BusyState* busy) {
    set_enabled(surface, kStartButton, true);
    set_enabled(surface, kPauseButton, false);
    set_enabled(surface, kStopButton, false);
    if (busy != nullptr) {
        busy->generation_running = false;
        listing::refresh_add_button(surface, *busy);
    } else {
        set_enabled(surface, kAddButton, true);
    }
    for (const ui::ControlId control : kRunLockedControls) {
        set_enabled(surface, control, true);
    }
}

// One worker's view of its run. It sees the window through a surface guarded by the run's stop flag, so
// none of its calls takes effect once the run is stopped, and writes its files through the run's file
// gate.
class Worker {
  public:
    Worker(std::shared_ptr<GenerationRun> run, int number, ui::WindowSurface& surface,
           transport::Transport& transport)
        : run_(std::move(run)),
          number_(number),
          surface_(surface, [this_run = run_] { return this_run->stopped(); }),
          transport_(transport) {}

    void run();

  private:
    bool stopped() const { return run_->stopped(); }
    // The pause gate between stages: waits while the run is paused; false once it is stopped.
    bool gate() { return run_->requests().wait_while_paused() && !stopped(); }
    void log(const std::string& text) { ui::OperationLog(surface_).log_line(text); }
    std::string worker_row_total(std::string_view middle) const {
        return "线程："_gbk + decimal(number_) + std::string(middle) + decimal(row_) + "/" +
               decimal(run_->total());
    }
    void advance_credential() {
        if (credential_index_ == static_cast<int>(run_->settings().credentials.size())) {
            credential_index_ = 0;
        }
        ++credential_index_;
    }
    // Fetches the offer with the current credential and loads the answer into the document.
    void fetch_offer(const std::string& offer_id);
    void process_offer();

    std::shared_ptr<GenerationRun> run_;
    int number_;
    ui::GuardedSurface surface_;
    transport::Transport& transport_;
    xml::XmlDocument document_;
    pattern::ScriptRegex pictures_;
    pattern::ScriptRegex chinese_;
    int credential_index_ = 0;
    int row_ = 0;
    std::string body_;
    // The last offer request's status: a cancelled request (the run was stopped) is never taken for a
    // failed offer, so the worker leaves instead of retrying or carrying on.
    transport::RequestStatus status_ = transport::RequestStatus::NotSent;
};

void Worker::fetch_offer(const std::string& offer_id) {
    const auto& settings = run_->settings();
    const auto& credential = settings.credentials[static_cast<std::size_t>(credential_index_ - 1)];
    transport::ApiFetchOptions options;
    options.timeout_seconds = settings.api_timeout_seconds;
    options.group = &run_->requests();
    transport::HttpResult result = transport_.fetch_api(
        build_signed_offer_address(offer_id, credential.appkey, credential.appsecret, settings.api_gateway),
        options);
    status_ = result.status;
    body_ = std::move(result.body);
    document_.load(body_, true, true);
}

void Worker::process_offer() {
    const auto& settings = run_->settings();
    const int pool_size = static_cast<int>(settings.credentials.size());
    advance_credential();
    int retries = 0;
    OfferRecord record;
    std::string title;
    // Both cells in one visit to the window thread.
    surface_.run_on_window_thread([&] {
        record.offer_id = surface_.cell_text(kItemList, row_ - 1, itemlist::kOfferIdColumn);
        title = surface_.cell_text(kItemList, row_ - 1, itemlist::kNameColumn);
    });
    log(worker_row_total("  开始下载 第："_gbk) + " 个宝贝:"_gbk + title + "\r\n");

    fetch_offer(record.offer_id);
    while (status_ != transport::RequestStatus::Cancelled && !stopped() &&
           !document_.text_at("@1/msg").empty()) {
        advance_credential();
        ++retries;
        fetch_offer(record.offer_id);
        log("线程："_gbk + decimal(number_) + "  第"_gbk + decimal(row_) +
            "个宝贝下载失败！正在重试！\r\n"_gbk);
        if (retries == pool_size) {
            credential_index_ = 0;
            log("线程："_gbk + decimal(number_) + "  第"_gbk + decimal(row_) +
                "个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n"_gbk);
            break;
        }
    }
    if (status_ == transport::RequestStatus::Cancelled || !gate()) {
        return;
    }
    log(worker_row_total("  开始获取 第："_gbk) + " 个宝贝   基本信息！\r\n"_gbk);
    extract_offer(document_, body_, settings.format, record);
    log(worker_row_total("  获取成功 第："_gbk) + " 个宝贝   基本信息！\r\n"_gbk);
    if (!gate()) {
        return;
    }
    log(worker_row_total("  开始获取 第："_gbk) + "  个宝贝   描述信息！\r\n"_gbk);
    clean_description(document_, record);
    log(worker_row_total("  成功获取 第："_gbk) + "  个宝贝   描述信息！\r\n"_gbk);
    if (!gate()) {
        return;
    }

    StageContext context;
    context.surface = &surface_;
    // A cancelled picture request comes back empty, like a failed one; the stages tell them apart by
    // the run's stop flag, which is set before the run's requests are cancelled.
    context.read_web_file = [this](const std::string& address) {
        return transport_.read_web_file(address, &run_->requests());
    };
    context.stopped = [run = run_.get()] { return run->stopped(); };
    context.write_unless_stopped = [run = run_.get()](const std::function<bool()>& write) {
        return run->write_unless_stopped(write);
    };
    context.package_folder = settings.package_folder;
    context.format = settings.format;
    context.picture_failure_mode = settings.picture_failure_mode;
    context.worker = number_;
    context.row = row_;
    context.total = run_->total();

    if (surface_.read_flag(kDescriptionPicturesBox, ui::FlagProperty::Checked)) {
        download_description_pictures(record, context, pictures_, chinese_);
        if (!gate()) {
            return;
        }
    }
    download_main_pictures(document_, record, context);
    if (!gate()) {
        return;
    }
    if (!record.subject.empty()) {
        run_->add_success(record, row_ - 1);
        surface_.select_row(kItemList, row_ - 1);
    }
    log(" 线程："_gbk + decimal(number_) + " 第："_gbk + decimal(row_) + "/" + decimal(run_->total()) +
        " 个宝贝 下载完成！\r\n"_gbk);
    run_->count_processed();
}

void Worker::run() {
    int last_row = 0;
    while (gate()) {
        const int claim = run_->claim_row();
        if (claim > run_->total()) {
            break;
        }
        row_ = claim;
        last_row = claim;
        process_offer();
    }
    if (run_->finish_worker() && !stopped()) {
        finish_run(*run_, number_, last_row, surface_);
    }
}

}  // namespace

StartResult start_generation(ui::WindowSurface& surface, app::AppState& state,
                             transport::Transport& transport, const settings::Settings& settings) {
    const int rows = surface.row_count(kItemList);
    if (rows == 0) {
        return StartResult::EmptyList;
    }
    if (surface.read_text(kSavePathBox).empty()) {
        surface.message_box("请检查保存的文件名是否正确！"_gbk, "提示"_gbk);
        return StartResult::NoSavePath;
    }
    if (rows > kMaximumRows) {
        surface.message_box("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"_gbk, "提示"_gbk);
        return StartResult::TooManyRows;
    }
    if (state.credentials.empty()) {
        return StartResult::NoCredentials;
    }
    for (int row = rows - 1; row >= 0; --row) {
        if (surface.cell_text(kItemList, row, itemlist::kOfferIdColumn).empty()) {
            surface.delete_row(kItemList, row);
        }
    }
    const int total = surface.row_count(kItemList);
    ui::OperationLog(surface).log_line("  去除空ID宝贝【实际宝贝数量为"_gbk + decimal(total) +
                                       "  个宝贝】\r\n"_gbk);
    surface.write_text(kCountLabel, decimal(total));

    GenerationRun::Settings run_settings;
    run_settings.credentials = state.credentials;
    run_settings.api_gateway = settings.endpoints.api_gateway;
    run_settings.api_timeout_seconds = settings.network.api_timeout_seconds;
    run_settings.format = state.options.package_format.load();
    run_settings.picture_failure_mode = state.options.effective_picture_failure_mode();
    std::string folder = package_folder(PackageLocation{state.save_folder, state.base_name});
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    run_settings.package_folder = folder;
    run_settings.total = total;
    run_settings.busy = &state.busy;
    auto run = std::make_shared<GenerationRun>(std::move(run_settings));
    state.run = run;

    common::make_directories(run->settings().package_folder);
    // The regular-expression engine sets up its shared tables on first use, guarded by its own
    // primitives; doing that here, before the workers exist, gives every worker tables that were complete
    // before it started (and keeps ThreadSanitizer, which cannot see inside the library, from mistaking
    // the first worker's set-up for a race).
    pattern::ScriptRegex().create("a");
    for (int number = 1; number <= kWorkerCount; ++number) {
        run->worker_starting();
        try {
            std::thread(run_worker, run, number, std::ref(surface), std::ref(transport)).detach();
        } catch (const std::system_error&) {
            // A worker that cannot start leaves at once, as one without a row would.
            run->worker_left();
            if (run->finish_worker()) {
                run->stop();
            }
        }
    }

    state.busy.generation_running = true;
    set_enabled(surface, kStartButton, false);
    set_enabled(surface, kPauseButton, true);
    set_enabled(surface, kStopButton, true);
    set_enabled(surface, kAddButton, false);
    for (const ui::ControlId control : kRunLockedControls) {
        set_enabled(surface, control, false);
    }
    return StartResult::Started;
}

void toggle_pause(ui::WindowSurface& surface, app::AppState& state) {
    const bool pausing = surface.read_text(kPauseButton, ui::TextProperty::Caption) == "暂停"_gbk;
    if (state.run) {
        if (pausing) {
            state.run->requests().pause();
        } else {
            state.run->requests().resume();
        }
    }
    surface.write_text(kPauseButton, pausing ? "继续"_gbk : "暂停"_gbk, ui::TextProperty::Caption);
}

void stop_generation(ui::WindowSurface& surface, app::AppState& state) {
    // A run whose close is writing the package is not stopped any more; the close gives the controls
    // back when it ends (a new run must not start while it still removes rows).
    if (state.run && !state.run->stop() && state.run->package_write_begun()) {
        return;
    }
    // The run is over; "添加到列表" and the list's controls stay disabled until a later run closes.
    state.busy.generation_running = false;
    set_enabled(surface, kStartButton, true);
    set_enabled(surface, kPauseButton, false);
    set_enabled(surface, kStopButton, false);
}

void show_completion(ui::WindowSurface& surface, const GenerationRun& run) {
    surface.open_window(ui::windows::kCompletion, false);
    surface.write_text(ui::completion::kTotalLabel, "下载总数： "_gbk + decimal(run.total()));
    surface.write_text(ui::completion::kSuccessLabel, "成功下载： "_gbk + decimal(run.success_count()));
    surface.write_text(ui::completion::kFailureLabel, "下载失败： "_gbk + decimal(run.failure_count()));
}

void run_worker(std::shared_ptr<GenerationRun> run, int worker_number, ui::WindowSurface& surface,
                transport::Transport& transport) {
    {
        Worker worker(run, worker_number, surface, transport);
        worker.run();
    }
    // The worker's last touch of the transport and the surface is over.
    run->worker_left();
}

void finish_run(GenerationRun& run, int worker_number, int row, ui::WindowSurface& surface) {
    const auto log = [&](std::string_view text) { ui::OperationLog(surface).log_line(text); };
    run.count_failures();
    std::string package_text = run.take_package_text();
    hyperlink_pass(surface, package_text, log);
    log(" 线程："_gbk + decimal(worker_number) + " 第："_gbk + decimal(row) + "/" + decimal(run.total()) +
        " 个宝贝 下载完成！成功： "_gbk + decimal(run.success_count()) + " 失败："_gbk +
        decimal(run.failure_count()) + " 正在写文件...\r\n"_gbk);
    const std::string path = surface.read_text(kSavePathBox);
    // From here on a stop has no effect: the close runs to its end.
    if (!run.begin_package_write()) {
        return;
    }
    if (!write_package(path, run.settings().format, package_text)) {
        log(" 文件写入失败："_gbk + path + "\r\n");
        run.set_outcome(RunOutcome::WriteFailed);
        surface.message_box("文件写入失败："_gbk + path, "提示"_gbk);
        for (const int list_row : run.selected_rows()) {
            surface.deselect_row(kItemList, list_row);
        }
        enable_controls_after_close(surface, run.settings().busy);
        return;
    }
    run.set_outcome(RunOutcome::Written);
    log(" 文件写成功！\r\n"_gbk);
    itemlist::delete_selected(surface);
    surface.click(kCompletionButton);
    enable_controls_after_close(surface, run.settings().busy);
}

}  // namespace quorvane::generation
