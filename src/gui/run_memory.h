// What the desktop program keeps in its run directory so that the work is found again after the program
// ends or is killed: the item list (data/item_list.txt, in the list file's format) and the save path last
// used (data/save_path.txt, its GBK path text).
//
// The list is written after every change of the list view's rows, at most once per kListSaveDelayMs (the
// changes of a collection come in bursts), and at once by save_list_now(). Every write replaces the file
// in one step, so a kill leaves the last complete list.
#pragma once

#include <QObject>
#include <optional>
#include <string>

class QAbstractItemModel;
class QTimer;

namespace quorvane::itemlist {
class ItemList;
}

namespace quorvane::gui {

inline constexpr int kListSaveDelayMs = 500;

class RunMemory : public QObject {
    Q_OBJECT

  public:
    // `run_directory` is GBK path text; `items` is the list kept (it outlives this object).
    RunMemory(std::string run_directory, itemlist::ItemList& items, QObject* parent = nullptr);
    ~RunMemory() override;

    // Puts the saved list into `items`; the number of rows restored (0 when there was none).
    int restore_list();
    // From now on, every change of the rows of `rows` (the model that shows the list) saves the list, after
    // the delay.
    void watch(QAbstractItemModel& rows);
    // Writes a pending change now (before the program ends).
    void save_list_now();
    bool save_pending() const;

    // The save path last used, when one was kept.
    std::optional<std::string> remembered_save_path() const;
    void remember_save_path(const std::string& path);

    std::string list_file() const;
    std::string save_path_file() const;

  private:
    void schedule_save();

    std::string run_directory_;
    itemlist::ItemList& items_;
    QTimer* timer_;
    bool dirty_ = false;  // a change not yet written
};

}  // namespace quorvane::gui
