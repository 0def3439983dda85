// The page "货源监控": "检查货源变化" runs the source watch over the copy history (progress as a run's,
// "暂停"/"继续" and "停止"), the table of changes (sortable) with "导出报表", and "复制记录", the history
// with a search box. The watch's checks go into SourceWatchModel and the history's records into
// CopyHistoryModel; the page only shows them. Built in code rather than from a form, so it stays one
// self-contained widget that the main window puts into a tab.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "gui/source_watch_models.h"
#include "history/source_watch.h"
#include "transport/transport.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace quorvane::gui {

// What a check needs, read when "检查货源变化" is clicked (the credentials arrive after start-up).
struct SourceWatchSource {
    std::filesystem::path database;
    history::WatchSettings settings;
    transport::Transport* transport = nullptr;  // null: no check can start
};

class SourceWatchPage : public QWidget {
    Q_OBJECT

  public:
    explicit SourceWatchPage(std::function<SourceWatchSource()> source, QWidget* parent = nullptr);
    ~SourceWatchPage() override;

    SourceWatchModel& changes() { return changes_; }
    CopyHistoryModel& history() { return history_; }
    QSortFilterProxyModel& sorted_changes() { return *sorted_changes_; }

    // "检查货源变化": starts a check of every offer of the history; false when one is going or none can
    // start.
    bool start_check();
    void toggle_pause();
    void stop_check();
    bool checking() const { return watch_ != nullptr; }
    // "导出报表" to a chosen file: the changes as the GBK CSV report; false when it cannot be written.
    bool export_report(const std::filesystem::path& file);
    // "复制记录": the history's records whose title or offer id holds the search box's text.
    void refresh_history();

  private:
    class Reporter;
    void take_check(const history::OfferCheck& check, int done, int total);
    void poll_finished();
    void choose_report_file();

    std::function<SourceWatchSource()> source_;
    SourceWatchModel changes_;
    CopyHistoryModel history_;
    QSortFilterProxyModel* sorted_changes_ = nullptr;
    QSortFilterProxyModel* sorted_history_ = nullptr;
    QPushButton* check_button_ = nullptr;
    QPushButton* pause_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* totals_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTimer* finish_poll_ = nullptr;
    std::filesystem::path database_;
    std::unique_ptr<Reporter> reporter_;
    std::unique_ptr<history::SourceWatch> watch_;
};

}  // namespace quorvane::gui
