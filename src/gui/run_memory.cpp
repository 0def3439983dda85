/*
 * Keeps the item list and the last save path as files in the run directory's data folder. Row
 * changes reported through watch() mark the list dirty and start a single-shot timer, so a burst
 * of changes is written once when it fires. save_list_now() writes at once, and the destructor
 * writes whatever is still pending. restore_list() reads the file back and cancels any write
 * pending at that point.
 */
#include "gui/run_memory.h"

#include <QAbstractItemModel>
#include <QTimer>

#include "common/files.h"
#include "itemlist/item_list.h"
#include "itemlist/list_file.h"

namespace quorvane::gui {

namespace {

constexpr char kDataFolder[] = "data";
constexpr unsigned kPrivateFile = 0600;  // the list names the user's sources

}  // namespace

RunMemory::RunMemory(std::string run_directory, itemlist::ItemList& items, QObject* parent)
    : QObject(parent), run_directory_(std::move(run_directory)), items_(items), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(kListSaveDelayMs);
    connect(timer_, &QTimer::timeout, this, &RunMemory::save_list_now);
}

RunMemory::~RunMemory() {
    // Writes a change still pending when the object goes, since the timer goes with it.
    save_list_now();
}

std::string RunMemory::list_file() const {
    return common::join_path(common::join_path(run_directory_, kDataFolder), "item_list.txt");
}

std::string RunMemory::save_path_file() const {
    return common::join_path(common::join_path(run_directory_, kDataFolder), "save_path.txt");
}

int RunMemory::restore_list() {
    const std::optional<std::string> bytes = common::read_file(list_file());
    // A missing or empty file leaves the current rows as they are and restores nothing.
    if (!bytes || bytes->empty()) {
        return 0;
    }
    items_.replace_all(itemlist::parse_list_file(*bytes));
    // What was just read needs no write (the model hears of it later, before watch() connects).
    timer_->stop();
    dirty_ = false;
    return items_.row_count();
}

void RunMemory::watch(QAbstractItemModel& rows) {
    const auto changed = [this] { schedule_save(); };
    connect(&rows, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&rows, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&rows, &QAbstractItemModel::modelReset, this, changed);
    // dataChanged counts too, so an edited row is saved like an added one.
    connect(&rows, &QAbstractItemModel::dataChanged, this, changed);
}

void RunMemory::schedule_save() {
    dirty_ = true;
    // Starting only when idle keeps the timer from being pushed back: changes at 0 ms and at 300
    // ms are both written at 500 ms.
    if (!timer_->isActive()) {
        timer_->start();
    }
}

bool RunMemory::save_pending() const {
    return dirty_;
}

void RunMemory::save_list_now() {
    if (!dirty_) {
        return;
    }
    timer_->stop();
    dirty_ = false;
    common::make_directories(common::join_path(run_directory_, kDataFolder));
    // A failed write keeps the previous list; the next change tries again.
    common::write_file_atomically(list_file(), itemlist::format_list_file(items_.rows()), kPrivateFile);
}

std::optional<std::string> RunMemory::remembered_save_path() const {
    std::optional<std::string> path = common::read_file(save_path_file());
    if (!path || path->empty()) {
        return std::nullopt;
    }
    return path;
}

void RunMemory::remember_save_path(const std::string& path) {
    // Skips an empty path and a path equal to the stored one, so the file is not rewritten
    // needlessly.
    if (path.empty() || remembered_save_path() == path) {
        return;
    }
    common::make_directories(common::join_path(run_directory_, kDataFolder));
    common::write_file_atomically(save_path_file(), path, kPrivateFile);
}

}  // namespace quorvane::gui
