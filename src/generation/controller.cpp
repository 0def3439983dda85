#include "generation/controller.h"

#include <malloc.h>

#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/description.h"
#include "generation/guarded_reporter.h"
#include "generation/main_pictures.h"
#include "generation/offer_extraction.h"
#include "generation/offer_fetch.h"
#include "generation/package_location.h"
#include "generation/package_writer.h"
#include "generation/picture_answer.h"
#include "generation/picture_prefetch.h"
#include "generation/price_adjustment.h"
#include "generation/run_journal.h"
#include "generation/signing.h"
#include "itemlist/item_row.h"
#include "itemlist/list_file.h"
#include "pattern/script_regex.h"
#include "settings/options_file.h"
#include "xml/xml_document.h"

namespace quorvane::generation {

using namespace common::literals;

namespace {

std::string decimal(int value) {
    return std::to_string(value);
}

// The list row as the journal keeps it: its line of the list file.
std::string journal_list_row(const itemlist::ItemRow& row) {
    std::string line = itemlist::format_list_file({row});
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// The journal's offers matched to list rows: each journal row is matched to the first list row not matched
// yet that is the same row (or, failing that, has the same offer id).
struct JournalMatch {
    std::vector<itemlist::RowKey> matched;  // the list rows of the journal's offers
    std::vector<std::size_t> left_out;      // the journal's offers (their index) that no list row matches
};

// Matches the journal's offers to the rows of `keys`; the matched keys leave `keys`.
JournalMatch match_journal_rows(const JournalSummary& journal, const itemlist::ItemList& items,
                                std::vector<itemlist::RowKey>& keys) {
    std::vector<itemlist::ItemRow> rows;
    rows.reserve(keys.size());
    for (const itemlist::RowKey key : keys) {
        rows.push_back(items.row(key).value_or(itemlist::ItemRow{}));
    }
    std::vector<bool> taken(keys.size(), false);
    JournalMatch match;
    for (std::size_t entry = 0; entry < journal.list_rows.size(); ++entry) {
        const std::vector<itemlist::ItemRow> parsed = itemlist::parse_list_file(journal.list_rows[entry]);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < rows.size() && !found && !parsed.empty(); ++i) {
            if (!taken[i] && rows[i] == parsed.front()) {
                found = i;
            }
        }
        for (std::size_t i = 0; i < rows.size() && !found && !parsed.empty(); ++i) {
            if (!taken[i] && !rows[i].offer_id.empty() && rows[i].offer_id == parsed.front().offer_id) {
                found = i;
            }
        }
        if (found) {
            taken[*found] = true;
            match.matched.push_back(keys[*found]);
        } else {
            match.left_out.push_back(entry);
        }
    }
    std::vector<itemlist::RowKey> left;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!taken[i]) {
            left.push_back(keys[i]);
        }
    }
    keys = std::move(left);
    return match;
}

// One worker's view of its run. It reports through a reporter guarded by the run's stop flag, so none of
// its reports takes effect once the run is stopped, and writes its files through the run's file gate.
class Worker {
  public:
    Worker(std::shared_ptr<GenerationRun> run, int number, RunReporter& reporter,
           transport::Transport& transport)
        : run_(std::move(run)),
          number_(number),
          reporter_(reporter, [this_run = run_] { return this_run->stopped(); }),
          transport_(transport) {}

    void run();

  private:
    bool stopped() const { return run_->stopped(); }
    // The pause gate between stages: waits while the run is paused; false once it is stopped.
    bool gate() { return run_->requests().wait_while_paused() && !stopped(); }
    void log(const std::string& text) { log_now(reporter_, text); }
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
    // Fetches the offer, with the next credential after an answer with an error message, at most once per
    // credential of the pool.
    void fetch_with_retries(const std::string& offer_id);
    // The offer's basic and description texts from the answer; false when the run stopped.
    bool extract_texts(OfferRecord& record);
    // What the picture stages need of this worker and its run; `written` collects the files they write.
    StageContext stage_context(std::vector<std::string>& written);
    // The description pictures (when the box is checked) and the main pictures: whether every picture was
    // written (`main_pictures_from`: where the main pictures' files begin); nothing when the run stopped.
    std::optional<bool> save_pictures(OfferRecord& record, StageContext& context,
                                      std::size_t& main_pictures_from);
    // The source's facts for the copy history, read from the answer before the extraction takes it.
    void read_copied_facts(const std::string& offer_id, CopiedOffer& copied);
    // The succeeded offer queued for the journal's next grouped sync: whether it was taken (a taken offer
    // is reported by complete_offers once its record is durable); nothing when the run stopped.
    std::optional<bool> record_offer(OfferRecord record, itemlist::RowKey key, const std::string& list_row,
                                     std::vector<std::string> written,
                                     const std::vector<std::string>& main_pictures, CopiedOffer copied);
    // One offer, stage by stage, each stage behind the pause gate.
    void process_offer();
    // " 线程：W 第：R/T 个宝贝 " for row R.
    std::string offer_text(int row) const;
    std::string journal_failed_line(int row) const;
    // Reports an offer as done: its row marked, its line, the progress; a failed one's main pictures go.
    void finish_offer(itemlist::RowKey key, int row, bool success,
                      const std::vector<std::string>& main_pictures);
    // Reports the queued offers whose records became durable (or failed), in order; with `wait`, syncs
    // the journal first and reports every one.
    void complete_offers(bool wait);

    // An offer whose record waits for the journal's next grouped sync.
    struct PendingOffer {
        std::shared_ptr<const JournalTicket> ticket;
        itemlist::RowKey key;
        int row = 0;
        std::vector<std::string> main_pictures;
        bool link = false;
    };
    std::vector<PendingOffer> pending_;

    std::shared_ptr<GenerationRun> run_;
    int number_;
    GuardedReporter reporter_;
    transport::Transport& transport_;
    xml::XmlDocument document_;
    pattern::ScriptRegex pictures_;
    pattern::ScriptRegex chinese_;
    int credential_index_ = 0;
    int row_ = 0;
    std::string body_;
    // Whether this worker holds the run's large-answer slot (until its offer ends).
    bool holds_large_slot_ = false;
    // The last offer request's status: a cancelled request (the run was stopped) is never taken for a
    // failed offer, so the worker leaves instead of retrying or carrying on.
    transport::RequestStatus status_ = transport::RequestStatus::NotSent;
};

void Worker::fetch_offer(const std::string& offer_id) {
    const auto& settings = run_->settings();
    transport::HttpResult result = fetch_offer_answer(
        transport_, OfferFetch{settings.api_gateway, settings.api_timeout_seconds, &run_->requests()},
        offer_id, settings.credentials[static_cast<std::size_t>(credential_index_ - 1)]);
    status_ = result.status;
    body_ = std::move(result.body);
    if (body_.size() > kLargeAnswerBytes && !holds_large_slot_) {
        holds_large_slot_ = run_->take_large_answer_slot();
        if (!holds_large_slot_) {
            body_.clear();  // stopped while waiting: the worker leaves
        }
    }
    document_.load(body_, true, true);
}

void Worker::fetch_with_retries(const std::string& offer_id) {
    const int pool_size = static_cast<int>(run_->settings().credentials.size());
    int retries = 0;
    fetch_offer(offer_id);
    while (status_ != transport::RequestStatus::Cancelled && !stopped() &&
           !document_.text_at("@1/msg").empty()) {
        advance_credential();
        ++retries;
        fetch_offer(offer_id);
        log("线程："_gbk + decimal(number_) + "  第"_gbk + decimal(row_) +
            "个宝贝下载失败！正在重试！\r\n"_gbk);
        if (retries == pool_size) {
            credential_index_ = 0;
            log("线程："_gbk + decimal(number_) + "  第"_gbk + decimal(row_) +
                "个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n"_gbk);
            break;
        }
    }
}

bool Worker::extract_texts(OfferRecord& record) {
    log(worker_row_total("  开始获取 第："_gbk) + " 个宝贝   基本信息！\r\n"_gbk);
    extract_offer(document_, body_, run_->settings().format, record);
    std::string().swap(body_);  // not needed past the extraction; a large answer is not held longer
    log(worker_row_total("  获取成功 第："_gbk) + " 个宝贝   基本信息！\r\n"_gbk);
    if (!gate()) {
        return false;
    }
    log(worker_row_total("  开始获取 第："_gbk) + "  个宝贝   描述信息！\r\n"_gbk);
    clean_description(document_, record);
    log(worker_row_total("  成功获取 第："_gbk) + "  个宝贝   描述信息！\r\n"_gbk);
    return gate();
}

void Worker::read_copied_facts(const std::string& offer_id, CopiedOffer& copied) {
    OfferFacts facts = read_offer_facts(document_);
    copied.offer_id = offer_id;
    copied.source_price = std::move(facts.price);
    copied.quantity = std::move(facts.quantity);
    if (copied.address.empty()) {
        copied.address = std::move(facts.address);
    }
}

StageContext Worker::stage_context(std::vector<std::string>& written) {
    const auto& settings = run_->settings();
    StageContext context;
    context.reporter = &reporter_;
    context.options = settings.options;
    // A cancelled picture request comes back empty, like a failed one; the stages tell them apart by
    // the run's stop flag, which is set before the run's requests are cancelled.
    context.fetch_picture = [this](const std::string& address) {
        return picture_answer(transport_.fetch_web_file(address, &run_->requests()));
    };
    PicturePrefetch prefetch([this](const std::vector<std::string>& addresses) {
        return fetch_pictures_together(transport_, addresses, run_->requests());
    });
    if (settings.fast_pictures) {
        context.prefetch_pictures = [&prefetch](const std::vector<std::string>& addresses) {
            prefetch.fetch(addresses);
        };
        context.fetch_picture = [this, &prefetch](const std::string& address) {
            if (std::optional<PictureAnswer> kept = prefetch.take(address)) {
                return std::move(*kept);
            }
            return picture_answer(transport_.fetch_web_file(address, &run_->requests()));
        };
    }
    context.stopped = [run = run_.get()] { return run->stopped(); };
    context.write_unless_stopped = [run = run_.get()](const std::function<bool()>& write) {
        return run->write_unless_stopped(write);
    };
    context.package_folder = settings.package_folder;
    context.format = settings.format;
    context.picture_failure_mode = settings.picture_failure_mode;
    context.written_files = &written;
    context.worker = number_;
    context.row = row_;
    context.total = run_->total();
    return context;
}

std::optional<bool> Worker::save_pictures(OfferRecord& record, StageContext& context,
                                          std::size_t& main_pictures_from) {
    const settings::Options* options = run_->settings().options;
    // Read as the worker gets here, as the box was at that moment. A picture that cannot be written fails
    // the offer; the stages after it are left out.
    bool pictures_written = true;
    if (options != nullptr && !stopped() && options->download_description_pictures.load()) {
        pictures_written = download_description_pictures(record, context, pictures_, chinese_);
        if (!gate()) {
            return std::nullopt;
        }
    }
    main_pictures_from = context.written_files->size();
    if (pictures_written) {
        pictures_written = download_main_pictures(document_, record, context);
        document_ = xml::XmlDocument();  // nor its tree
        if (!gate()) {
            return std::nullopt;
        }
    }
    return pictures_written;
}

std::optional<bool> Worker::record_offer(OfferRecord record, itemlist::RowKey key,
                                         const std::string& list_row, std::vector<std::string> written,
                                         const std::vector<std::string>& main_pictures, CopiedOffer copied) {
    int too_large_prices = 0;
    GenerationRun::QueuedSuccess queued = run_->queue_success(std::move(record), list_row, std::move(written),
                                                              &too_large_prices, std::move(copied));
    switch (queued.result) {
        case GenerationRun::AddResult::Added:
            if (too_large_prices > 0) {
                log(offer_text(row_) + too_large_prices_line(too_large_prices));
            }
            // Done once its record is durable: reported by a later call of complete_offers.
            pending_.push_back({std::move(queued.ticket), key, row_, main_pictures, queued.link});
            return true;
        case GenerationRun::AddResult::Stopped:
            return std::nullopt;
        case GenerationRun::AddResult::TooLarge:
            log(offer_text(row_) + "数据超过32MB，未能写入！\r\n"_gbk);
            return false;
        case GenerationRun::AddResult::JournalFailed:
            log(journal_failed_line(row_));
            return false;
    }
    return false;
}

void Worker::process_offer() {
    const auto& settings = run_->settings();
    advance_credential();
    OfferRecord record;
    std::string title;
    std::string list_row;
    CopiedOffer copied;
    const itemlist::RowKey key = run_->row_key(row_);
    if (settings.items != nullptr) {
        // A row that has left the list meanwhile reads as empty, as a missing cell did.
        if (const auto row = settings.items->row(key)) {
            record.offer_id = row->offer_id;
            title = row->name;
            list_row = journal_list_row(*row);
            copied.address = row->address;
        }
    }
    log(worker_row_total("  开始下载 第："_gbk) + " 个宝贝:"_gbk + title + "\r\n");

    fetch_with_retries(record.offer_id);
    if (status_ == transport::RequestStatus::Cancelled || !gate()) {
        return;
    }
    if (settings.copied_offers) {
        read_copied_facts(record.offer_id, copied);
    }
    if (!extract_texts(record)) {
        return;
    }
    std::vector<std::string> written;
    StageContext context = stage_context(written);
    std::size_t main_pictures_from = 0;
    const std::optional<bool> pictures_written = save_pictures(record, context, main_pictures_from);
    if (!pictures_written) {
        return;
    }
    // The main pictures' names are the offer's own: an offer that fails takes them away again.
    const std::vector<std::string> main_pictures(
        written.begin() + static_cast<std::ptrdiff_t>(main_pictures_from), written.end());
    bool success = !record.subject.empty() && *pictures_written;
    if (success) {
        const std::optional<bool> recorded = record_offer(
            std::move(record), key, list_row, std::move(written), main_pictures, std::move(copied));
        if (!recorded) {
            return;
        }
        if (*recorded) {
            complete_offers(false);
            return;
        }
        success = false;
    }
    finish_offer(key, row_, success, main_pictures);
    complete_offers(false);
}

std::string Worker::offer_text(int row) const {
    return " 线程："_gbk + decimal(number_) + " 第："_gbk + decimal(row) + "/" + decimal(run_->total()) +
           " 个宝贝 "_gbk;
}

std::string Worker::journal_failed_line(int row) const {
    const auto& journal = run_->settings().journal;
    return offer_text(row) + "续传记录写入失败："_gbk + (journal ? journal->path() : std::string()) + "\r\n";
}

void Worker::finish_offer(itemlist::RowKey key, int row, bool success,
                          const std::vector<std::string>& main_pictures) {
    if (!success) {
        StageContext files;
        files.stopped = [run = run_.get()] { return run->stopped(); };
        files.write_unless_stopped = [run = run_.get()](const std::function<bool()>& write) {
            return run->write_unless_stopped(write);
        };
        files.remove_files(main_pictures);
    }
    reporter_.offer_finished(key, success);
    log(" 线程："_gbk + decimal(number_) + " 第："_gbk + decimal(row) + "/" + decimal(run_->total()) +
        " 个宝贝 下载完成！\r\n"_gbk);
    run_->count_processed();
    reporter_.progress(run_->processed_count(), run_->total());
}

void Worker::complete_offers(bool wait) {
    const auto& journal = run_->settings().journal;
    if (wait && journal && !pending_.empty()) {
        journal->sync_now();
    }
    while (!pending_.empty()) {
        PendingOffer& offer = pending_.front();
        const JournalTicket::State state = offer.ticket->state();
        if (state == JournalTicket::State::Queued && !wait) {
            break;  // the journal's syncer has not reached it yet; tickets become durable in order
        }
        const bool durable = state == JournalTicket::State::Durable;
        if (durable) {
            run_->count_success(offer.key, offer.link);
        } else {
            log(journal_failed_line(offer.row));
        }
        finish_offer(offer.key, offer.row, durable, offer.main_pictures);
        pending_.erase(pending_.begin());
    }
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
        if (holds_large_slot_) {
            document_ = xml::XmlDocument();
            std::string().swap(body_);
            holds_large_slot_ = false;
            run_->give_back_large_answer_slot();
        }
    }
    complete_offers(true);
    if (run_->finish_worker() && !stopped()) {
        finish_run(*run_, number_, last_row, reporter_);
    }
}

}  // namespace

namespace {

// The rows of `keys` as they are in the list.
std::vector<itemlist::ItemRow> rows_of(const itemlist::ItemList& items,
                                       const std::vector<itemlist::RowKey>& keys) {
    std::vector<itemlist::ItemRow> rows;
    for (const itemlist::RowKey key : keys) {
        if (auto row = items.row(key)) {
            rows.push_back(std::move(*row));
        }
    }
    return rows;
}

// A finished run whose close was cut short after its package was written (its journal holds the
// package-written record): its offers still on the list leave it, the front end is told, the journal goes
// and one line says so. Started when there was no such journal or it is closed now.
StartResult finish_written_run(const std::string& journal_file, const RunInputs& inputs,
                               itemlist::ItemList& items, RunReporter& reporter) {
    const std::optional<JournalSummary> journal = read_journal_summary(journal_file);
    if (!journal || !journal->package_written) {
        return StartResult::Started;
    }
    std::vector<itemlist::RowKey> keys = items.keys();
    const JournalMatch match = match_journal_rows(*journal, items, keys);
    if (inputs.rows_delivered && !inputs.rows_delivered(rows_of(items, match.matched))) {
        return StartResult::JournalNotWritable;  // the front end said why; the journal stays
    }
    items.remove(match.matched);
    remove_journal(journal_file);
    log_now(reporter, "  上次的运行已写完数据包：其中仍在列表中的 "_gbk +
                          decimal(static_cast<int>(match.matched.size())) +
                          " 个宝贝已从列表中去除，续传记录已删除\r\n"_gbk);
    return StartResult::Started;
}

// Continues the unfinished run of `journal`: its settings replace the ones in force, its offers still on
// the list count as done (their rows leave the run's rows), those no longer on it are made void in the
// journal, which is reopened to append to. Lines say what differs, what is left out and what was damaged.
void continue_journal(const std::string& journal_file, const JournalSummary& journal, const RunInputs& inputs,
                      itemlist::ItemList& items, RunReporter& reporter, GenerationRun::Settings& run) {
    const JournalSettings now{inputs.save_path,         run.format,        run.price_rule,
                              run.picture_failure_mode, run.fast_pictures, run.title_rule};
    JournalSettings then = journal.settings;
    then.package_path = inputs.save_path;
    if (!(then == now)) {
        // The picture mode is named only when it is what differs from the settings in force.
        const std::string mode = then.fast_pictures == now.fast_pictures ? std::string()
                                 : then.fast_pictures ? "（快速下载图片：是）"_gbk
                                                      : "（快速下载图片：否）"_gbk;
        log_now(reporter,
                "  继续未完成的运行：沿用该运行的数据包格式、价格调整和图片失败处理设置"_gbk + mode + "\r\n");
    }
    if (journal.skipped_bytes > 0) {
        log_now(reporter, "续传记录已损坏：已跳过 "_gbk + std::to_string(journal.skipped_bytes) +
                              " 字节，其中的宝贝将重新下载\r\n"_gbk);
    }
    run.format = then.format;
    run.price_rule = then.price_rule;
    run.picture_failure_mode = then.picture_failure_mode;
    run.fast_pictures = then.fast_pictures;
    run.title_rule = then.title_rule;
    const JournalMatch match = match_journal_rows(journal, items, run.rows);
    run.resumed = journal.offers - static_cast<int>(match.left_out.size());
    run.resumed_rows = match.matched;
    run.resumed_links = journal.any_link;
    run.journal = RunJournal::reopen(journal_file, journal.valid_length, run.resumed);
    if (!match.left_out.empty()) {
        std::vector<std::uint64_t> offsets;
        for (const std::size_t entry : match.left_out) {
            offsets.push_back(journal.offsets[entry]);
        }
        if (run.journal && !run.journal->void_records(offsets)) {
            run.journal.reset();  // the close would put offers that left the list into the package
        }
        log_now(reporter, "  继续未完成的运行：续传记录中有 "_gbk +
                              decimal(static_cast<int>(match.left_out.size())) +
                              " 个宝贝已不在列表中，不写入数据包\r\n"_gbk);
    }
    log_now(reporter, "  继续未完成的运行：已完成 "_gbk + decimal(run.resumed) + " 个宝贝，剩余 "_gbk +
                          decimal(static_cast<int>(run.rows.size())) + " 个宝贝\r\n"_gbk);
}

// Removes the rows without an offer id from the list and logs how many rows the run has; the keys of the
// rows left, in order.
std::vector<itemlist::RowKey> take_rows_with_offer_id(itemlist::ItemList& items, RunReporter& reporter) {
    std::vector<int> without_id;
    const std::vector<itemlist::ItemRow> all = items.rows();
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (all[index].offer_id.empty()) {
            without_id.push_back(static_cast<int>(index));
        }
    }
    items.remove_at(without_id);
    std::vector<itemlist::RowKey> keys = items.keys();
    log_now(reporter, "  去除空ID宝贝【实际宝贝数量为"_gbk + decimal(static_cast<int>(keys.size())) +
                          "  个宝贝】\r\n"_gbk);
    return keys;
}

// The run's snapshot of the inputs and the options as they are at the start; the package folder is made.
void take_run_inputs(const RunInputs& inputs, const std::string& package_folder,
                     GenerationRun::Settings& run_settings) {
    run_settings.credentials = inputs.credentials;
    run_settings.api_gateway = inputs.api_gateway;
    run_settings.api_timeout_seconds = inputs.api_timeout_seconds;
    if (inputs.options != nullptr) {
        run_settings.format = inputs.options->package_format.load();
        run_settings.price_rule = inputs.options->price_rule;
        run_settings.title_rule = inputs.options->title_rule;
        run_settings.picture_failure_mode = inputs.options->effective_picture_failure_mode();
        run_settings.fast_pictures = inputs.options->fast_pictures.load();
    }
    run_settings.package_folder = package_folder;
    run_settings.package_path = inputs.save_path;
    common::make_directories(run_settings.package_folder);
}

// Starts the run's five workers.
void start_workers(const std::shared_ptr<GenerationRun>& run, RunReporter& reporter,
                   transport::Transport& transport) {
    // The regular-expression engine sets up its shared tables on first use, guarded by its own
    // primitives; doing that here, before the workers exist, gives every worker tables that were complete
    // before it started (and keeps ThreadSanitizer, which cannot see inside the library, from mistaking
    // the first worker's set-up for a race).
    pattern::ScriptRegex().create("a");
    // Blocks of a megabyte and more (a large answer, its texts and rows) are mapped on their own and go back
    // to the system when freed. Left to itself the allocator raises that bound after the first large block
    // is freed and keeps the later ones in its heap, where five workers' answers add up.
    static std::once_flag large_blocks_mapped;
    std::call_once(large_blocks_mapped,
                   [] { mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeAnswerBytes)); });
    for (int number = 1; number <= kWorkerCount; ++number) {
        run->worker_starting();
        try {
            std::thread(run_worker, run, number, std::ref(reporter), std::ref(transport)).detach();
        } catch (const std::system_error&) {
            // A worker that cannot start leaves at once, as one without a row would.
            run->worker_left();
            if (run->finish_worker()) {
                run->stop();
                run->release_package_lock();
            }
        }
    }
}

// The checks of the list, the save path and the credentials that come before the front end's own.
StartResult check_start_inputs(const RunInputs& inputs, const itemlist::ItemList& items,
                               RunReporter& reporter) {
    const int rows = items.row_count();
    // An empty list still starts when an unfinished run of the package can be continued: its package is
    // then written from its journal.
    if (rows == 0 && !find_unfinished_run(inputs.save_path, inputs.location())) {
        return StartResult::EmptyList;
    }
    if (inputs.save_path.empty() || inputs.location().base_name.empty()) {
        reporter.message_box("请检查保存的文件名是否正确！"_gbk, "提示"_gbk);
        return StartResult::NoSavePath;
    }
    if (rows > kMaximumRows) {
        reporter.message_box("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"_gbk,
                             "提示"_gbk);
        return StartResult::TooManyRows;
    }
    if (inputs.credentials.empty()) {
        return StartResult::NoCredentials;
    }
    if (inputs.options != nullptr && !inputs.options->setting_problems.empty()) {
        reporter.message_box(settings::problems_text(inputs.options->setting_problems), "提示"_gbk);
        return StartResult::SettingsInvalid;
    }
    return StartResult::Started;
}

}  // namespace

StartResult start_run(const RunInputs& inputs, itemlist::ItemList& items, RunReporter& reporter,
                      transport::Transport& transport, std::shared_ptr<GenerationRun>& run) {
    if (const StartResult checked = check_start_inputs(inputs, items, reporter);
        checked != StartResult::Started) {
        return checked;
    }
    StartDecision decision{inputs.resume, nullptr};
    if (inputs.start_checks) {
        if (const StartResult checked = inputs.start_checks(decision); checked != StartResult::Started) {
            return checked;
        }
    }
    const std::string package_folder = package_folder_path(inputs.location());
    const std::string journal_file = journal_path(package_folder, inputs.save_path);
    if (const StartResult closed = finish_written_run(journal_file, inputs, items, reporter);
        closed != StartResult::Started) {
        return closed;
    }
    std::optional<JournalSummary> journal;
    if (decision.resume) {
        journal = read_journal_summary(journal_file);
    }
    if (items.row_count() == 0 && !journal) {
        return StartResult::EmptyList;
    }
    GenerationRun::Settings run_settings;
    run_settings.rows = take_rows_with_offer_id(items, reporter);
    take_run_inputs(inputs, package_folder, run_settings);
    if (journal && !journal->package_written) {
        continue_journal(journal_file, *journal, inputs, items, reporter, run_settings);
    } else {
        run_settings.journal = RunJournal::create(
            journal_file, JournalSettings{inputs.save_path, run_settings.format, run_settings.price_rule,
                                          run_settings.picture_failure_mode, run_settings.fast_pictures,
                                          run_settings.title_rule});
    }
    if (!run_settings.journal) {
        reporter.message_box("文件写入失败："_gbk + journal_file, "提示"_gbk);
        return StartResult::JournalNotWritable;
    }
    log_price_rule(reporter, run_settings.price_rule);
    log_title_rule(reporter, run_settings.title_rule);
    run_settings.total = run_settings.resumed + static_cast<int>(run_settings.rows.size());
    run_settings.items = &items;
    run_settings.options = inputs.options;
    run_settings.busy = inputs.busy;
    run_settings.close_removes_journal = inputs.close_removes_journal;
    run_settings.copied_offers = inputs.copied_offers;
    run = std::make_shared<GenerationRun>(std::move(run_settings));
    run->hold_package_lock(std::move(decision.lock));
    if (inputs.busy != nullptr) {
        inputs.busy->generation_running = true;
    }
    start_workers(run, reporter, transport);
    return StartResult::Started;
}

void run_worker(std::shared_ptr<GenerationRun> run, int worker_number, RunReporter& reporter,
                transport::Transport& transport) {
    {
        Worker worker(run, worker_number, reporter, transport);
        worker.run();
    }
    // The worker's last touch of the transport, the list and the reporter is over.
    run->worker_left();
}

namespace {

// Writes the package from the run's journal, row by row, through the hyperlink pass; true once the
// package file is durable in place. The copy facts of its offers are gathered into `copied`.
bool write_package_from_journal(const GenerationRun& run, StreamingLinkPass& links,
                                std::vector<CopiedOffer>& copied) {
    const auto& settings = run.settings();
    JournalReader reader;
    if (!settings.journal || !reader.open(settings.journal->path())) {
        return false;
    }
    PackageStreamWriter package(settings.package_path, settings.format);
    JournalEntry entry;
    bool ok = true;
    while (ok && reader.next(entry)) {
        ok = package.add(links.add(entry.row));
        if (entry.copied) {
            copied.push_back(std::move(*entry.copied));
        }
    }
    return ok && !reader.torn() && package.add(links.finish()) && package.finish();
}

}  // namespace

std::optional<UnfinishedRun> find_unfinished_run(std::string_view save_path,
                                                 const PackageLocation& location) {
    if (save_path.empty()) {
        return std::nullopt;
    }
    const std::string path = journal_path(package_folder_path(location), save_path);
    std::optional<JournalSummary> summary = read_journal_summary(path);
    if (!summary || summary->offers == 0 || summary->package_written) {
        return std::nullopt;  // a run that had done nothing, or whose package was written, is none to
                              // continue
    }
    return UnfinishedRun{path, summary->offers};
}

std::optional<std::string> keep_stopped_run_journal(GenerationRun& run) {
    const auto& journal = run.settings().journal;
    if (!journal) {
        return std::nullopt;
    }
    // Counted with the offers the syncer still makes durable after the stop (nothing is queued after it).
    const int offers = journal->offers_once_synced();
    if (offers == 0) {
        remove_journal(journal->path());  // nothing to continue
    }
    // Once the journal is final another run of the package may start (the command line's process ends).
    if (run.settings().close_removes_journal) {
        run.release_package_lock_once_synced();
    }
    if (offers == 0) {
        return std::nullopt;
    }
    return "  运行已停止：已完成的 "_gbk + decimal(offers) + " 个宝贝保存在续传记录 "_gbk + journal->path() +
           " 中，下次开始时可以继续\r\n"_gbk;
}

void record_package_written(GenerationRun& run) {
    // A journal that cannot take the record leaves the close as it was before the record existed: the
    // list and the journal are still brought up to date right after.
    if (run.settings().journal) {
        run.settings().journal->mark_package_written();
    }
}

void finish_run(GenerationRun& run, int worker_number, int row, RunReporter& reporter) {
    const auto log = [&](std::string_view text) { log_now(reporter, text); };
    const auto& settings = run.settings();
    run.count_failures();
    const settings::LinkHandling handling = settings.options != nullptr
                                                ? settings.options->link_handling.load()
                                                : settings::LinkHandling::Replace;
    const bool links = handling != settings::LinkHandling::Keep && run.any_link();
    if (links) {
        // The pass itself runs as the package is written, row by row.
        log("  根据设置，正在进行描述超链接处理……\r\n"_gbk);
        log("  描述超链接处理完毕\r\n"_gbk);
    }
    StreamingLinkPass link_pass(
        links ? handling : settings::LinkHandling::Keep,
        settings.options != nullptr ? settings.options->link_replacement() : std::string());
    log(" 线程："_gbk + decimal(worker_number) + " 第："_gbk + decimal(row) + "/" + decimal(run.total()) +
        " 个宝贝 下载完成！成功： "_gbk + decimal(run.success_count()) + " 失败："_gbk +
        decimal(run.failure_count()) + " 正在写文件...\r\n"_gbk);
    const std::string& path = settings.package_path;
    // From here on a stop has no effect: the close runs to its end.
    if (!run.begin_package_write()) {
        return;
    }
    // The pictures reach the disk before the package that names them: after a power cut a package on the
    // disk never names a picture that is not. One flush of the package folder's file system does it.
    std::vector<CopiedOffer> copied;
    if (!common::sync_file_system(settings.package_folder) ||
        !write_package_from_journal(run, link_pass, copied)) {
        log(" 文件写入失败："_gbk + path + "\r\n");
        run.set_outcome(RunOutcome::WriteFailed);
        reporter.message_box("文件写入失败："_gbk + path, "提示"_gbk);
    } else {
        record_package_written(run);
        // The history learns of the offers once the package is durable, before the journal goes: a kill in
        // between makes a continued run record them again, which the history takes once.
        if (settings.copied_offers) {
            if (const auto failure = settings.copied_offers->record(path, settings.format, copied)) {
                log("复制记录无法写入："_gbk + *failure + "\r\n");
            }
        }
        run.set_outcome(RunOutcome::Written);
        log(" 文件写成功！\r\n"_gbk);
        if (settings.items != nullptr) {
            settings.items->remove(run.succeeded_rows());
        }
        // The journal goes only once the list no longer holds its offers.
        if (settings.close_removes_journal) {
            remove_journal(settings.journal->path());
        }
    }
    if (settings.close_removes_journal) {
        run.release_package_lock();
    }
    if (settings.busy != nullptr) {
        settings.busy->generation_running = false;
    }
    reporter.run_closed(run);
}

}  // namespace quorvane::generation
