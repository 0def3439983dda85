/*
 * Builds the source-watch page in code as two tabs: one runs a check and lists its changes, the
 * other lists the copy history under a search box, and each table is sorted through its own proxy
 * on kSortRole. start_check reads the history's latest records and hands them to a SourceWatch,
 * which works on its worker; each result comes back through Reporter as a queued call to
 * take_check. poll_finished, run by a 100 ms timer, notices the end, takes the last queued
 * results, writes the checks back to the history and shows the totals. While watch_ is set, the
 * check button is off and pause and stop are on.
 */
#include "gui/source_watch_page.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "common/files.h"
#include "gui/qt_text.h"
#include "history/watch_report.h"

namespace quorvane::gui {

// Carries each check from the watch's worker to the GUI thread; the page's destructor ends the watch
// before this goes, and a queued call to a page that is gone is dropped by Qt.
class SourceWatchPage::Reporter : public history::WatchReporter {
  public:
    explicit Reporter(SourceWatchPage* page) : page_(page) {}
    void checked(const history::OfferCheck& check, int done, int total) override {
        // This runs on the watch's worker. The check is captured by value so the GUI thread gets
        // its own copy, and page_ as the context object makes Qt run the lambda on the page's
        // thread.
        QMetaObject::invokeMethod(
            page_, [page = page_, check, done, total] { page->take_check(check, done, total); },
            Qt::QueuedConnection);
    }

  private:
    SourceWatchPage* page_;
};

namespace {

QPushButton* button(const char* caption, const char* name, QWidget* parent) {
    auto* made = new QPushButton(QString::fromUtf8(caption), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QTableView* sorted_table(QSortFilterProxyModel* proxy, const char* name, QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setModel(proxy);
    table->setSortingEnabled(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

}  // namespace

SourceWatchPage::SourceWatchPage(std::function<SourceWatchSource()> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
    setObjectName(QStringLiteral("sourceWatchPage"));
    // Both proxies sort on kSortRole, so price and quantity columns order by number rather than by
    // text.
    sorted_changes_ = new QSortFilterProxyModel(this);
    sorted_changes_->setSourceModel(&changes_);
    sorted_changes_->setSortRole(kSortRole);
    sorted_history_ = new QSortFilterProxyModel(this);
    sorted_history_->setSourceModel(&history_);
    sorted_history_->setSortRole(kSortRole);

    auto* tabs = new QTabWidget(this);
    auto* changes_tab = new QWidget(tabs);
    auto* controls = new QHBoxLayout;
    check_button_ = button("检查货源变化", "checkSourcesButton", changes_tab);
    pause_button_ = button("暂停", "pauseCheckButton", changes_tab);
    stop_button_ = button("停止", "stopCheckButton", changes_tab);
    export_button_ = button("导出报表", "exportReportButton", changes_tab);
    progress_ = new QProgressBar(changes_tab);
    progress_->setObjectName(QStringLiteral("checkProgress"));
    for (QWidget* widget : std::initializer_list<QWidget*>{check_button_, pause_button_, stop_button_,
                                                           progress_, export_button_}) {
        controls->addWidget(widget);
    }
    totals_ = new QLabel(changes_tab);
    totals_->setObjectName(QStringLiteral("checkTotals"));
    auto* changes_layout = new QVBoxLayout(changes_tab);
    changes_layout->addLayout(controls);
    changes_layout->addWidget(totals_);
    changes_layout->addWidget(sorted_table(sorted_changes_, "changesTable", changes_tab));
    tabs->addTab(changes_tab, QStringLiteral("货源变化"));

    auto* history_tab = new QWidget(tabs);
    search_ = new QLineEdit(history_tab);
    search_->setObjectName(QStringLiteral("historySearch"));
    search_->setPlaceholderText(QStringLiteral("搜索标题或宝贝ID"));
    search_->setClearButtonEnabled(true);
    auto* history_layout = new QVBoxLayout(history_tab);
    history_layout->addWidget(search_);
    history_layout->addWidget(sorted_table(sorted_history_, "historyTable", history_tab));
    tabs->addTab(history_tab, QStringLiteral("复制记录"));
    (new QVBoxLayout(this))->addWidget(tabs);

    // Pause and stop have nothing to act on until start_check runs a watch.
    pause_button_->setEnabled(false);
    stop_button_->setEnabled(false);
    finish_poll_ = new QTimer(this);
    finish_poll_->setInterval(100);
    connect(finish_poll_, &QTimer::timeout, this, &SourceWatchPage::poll_finished);
    connect(check_button_, &QPushButton::clicked, this, [this] { start_check(); });
    connect(pause_button_, &QPushButton::clicked, this, &SourceWatchPage::toggle_pause);
    connect(stop_button_, &QPushButton::clicked, this, &SourceWatchPage::stop_check);
    connect(export_button_, &QPushButton::clicked, this, &SourceWatchPage::choose_report_file);
    connect(search_, &QLineEdit::textChanged, this, &SourceWatchPage::refresh_history);
    // The history is read again each time its tab is chosen, so copies made since the last look
    // show up.
    connect(tabs, &QTabWidget::currentChanged, this, [this, history_tab, tabs](int) {
        if (tabs->currentWidget() == history_tab) {
            refresh_history();
        }
    });
}

SourceWatchPage::~SourceWatchPage() {
    watch_.reset();  // stops the workers and waits for them before the reporter goes
}

bool SourceWatchPage::start_check() {
    const SourceWatchSource source = source_();
    // A running watch or a null transport refuses the start before the database is touched.
    if (watch_ || source.transport == nullptr) {
        return false;
    }
    std::string error;
    std::optional<history::CopyHistory> database = history::CopyHistory::open(source.database, error);
    auto offers = database ? database->latest_records("") : std::nullopt;
    if (!offers) {
        // The message takes the history's own error when it opened but could not list records, and
        // the error from open when it did not open.
        totals_->setText(QStringLiteral("复制记录无法读取：") +
                         from_gbk(database ? database->error() : error));
        return false;
    }
    // The path is kept so that poll_finished writes to the database this run read, even if the
    // source later names another one.
    database_ = source.database;
    changes_.clear();
    progress_->setRange(0, static_cast<int>(offers->size()));
    progress_->setValue(0);
    totals_->clear();
    // The reporter is made before the watch, which takes a reference to it, and it is released
    // only after the watch.
    reporter_ = std::make_unique<Reporter>(this);
    watch_ = std::make_unique<history::SourceWatch>(source.settings, std::move(*offers), *source.transport,
                                                    *reporter_);
    watch_->start();
    check_button_->setEnabled(false);
    pause_button_->setEnabled(true);
    pause_button_->setText(QStringLiteral("暂停"));
    stop_button_->setEnabled(true);
    finish_poll_->start();
    return true;
}

void SourceWatchPage::toggle_pause() {
    if (!watch_) {
        return;
    }
    if (watch_->paused()) {
        watch_->resume();
    } else {
        watch_->pause();
    }
    // The caption follows what the watch reports after the toggle, not what was asked.
    pause_button_->setText(watch_->paused() ? QStringLiteral("继续") : QStringLiteral("暂停"));
}

void SourceWatchPage::stop_check() {
    // This only asks the watch to stop; the buttons and totals change once poll_finished sees it
    // end.
    if (watch_) {
        watch_->stop();
    }
}

void SourceWatchPage::take_check(const history::OfferCheck& check, int done, int total) {
    // Every check goes to the model, which shows only the changes. The range is reset from each
    // report, e.g. done 4 of total 10 fills the bar to 40%.
    changes_.add(check);
    progress_->setRange(0, total);
    progress_->setValue(done);
}

void SourceWatchPage::poll_finished() {
    // A zero wait only asks whether the watch has ended, so the timer never blocks the GUI thread.
    if (!watch_ || !watch_->wait_for(std::chrono::milliseconds(0))) {
        return;
    }
    finish_poll_->stop();
    watch_->wait();
    // Checks still queued to this thread are taken first, so the model holds every one.
    QCoreApplication::sendPostedEvents(this);
    // Results are read before the watch is destroyed, and the watch goes before the reporter it
    // refers to.
    const std::vector<history::OfferCheck> checks = watch_->results();
    watch_.reset();
    reporter_.reset();
    std::string error;
    // The checks are written, all with one timestamp, only when the database opens again; the
    // totals are shown either way.
    if (auto database = history::CopyHistory::open(database_, error)) {
        database->add_checks(history::check_records(checks, history::history_time_now()));
    }
    totals_->setText(from_gbk(history::totals_line(history::count_checks(checks))));
    check_button_->setEnabled(true);
    pause_button_->setEnabled(false);
    pause_button_->setText(QStringLiteral("暂停"));
    stop_button_->setEnabled(false);
}

bool SourceWatchPage::export_report(const std::filesystem::path& file) {
    // The report is built from every check taken, unchanged ones included, not only from the shown
    // rows.
    return common::write_native_file_atomically(file, history::report_csv(changes_.checks()));
}

void SourceWatchPage::choose_report_file() {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("导出报表"), QString(),
                                                      QStringLiteral("CSV (*.csv)"));
    // An empty name means the dialog was cancelled. QFile::encodeName turns the name into the file
    // system's local encoding.
    if (!file.isEmpty() && !export_report(std::filesystem::path(QFile::encodeName(file).toStdString()))) {
        totals_->setText(QStringLiteral("报表写入失败：") + file);
    }
}

void SourceWatchPage::refresh_history() {
    const SourceWatchSource source = source_();
    std::string error;
    std::optional<history::CopyHistory> database = history::CopyHistory::open(source.database, error);
    // The search text goes through to_gbk for the query. A history that will not open or read
    // leaves the table empty.
    auto records = database ? database->records({to_gbk(search_->text()), ""}) : std::nullopt;
    history_.set_records(records ? std::move(*records) : std::vector<history::HistoryRecord>{});
}

}  // namespace quorvane::gui
