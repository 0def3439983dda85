// QtSurface: the window surface of the desktop program, on real Qt widgets.
//
// Windows are created from their forms (forms.h) and found by name; controls are found inside their window
// by objectName, so a control name in ui/control_names.h is all the logic needs. Every operation may be
// called from any thread: off the GUI thread it is carried out on the GUI thread while the caller waits
// (a blocking queued call), except append_text and queue_on_window_thread, which queue their text or job
// and return at once. Queued texts and jobs are carried out in one batch per turn of the event loop, in
// the order of the calls, before any later call of the same thread is carried out, so busy workers never
// queue behind the GUI thread one line at a time.
//
// The list view (kItemList) shows an itemlist::ItemList through an ItemListModel; the rows are changed in
// that list, and the view's selection is reached through list_selection() (an itemlist::ListSelection by
// row keys).
//
// Handlers: button clicks are dispatched by (window, control) to the handlers set here, whether the window
// exists yet or not. Window set-up functions run whenever a window is created from its form.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "itemlist/item_list.h"
#include "itemlist/list_selection.h"
#include "ui/window_surface.h"

class QMenu;

namespace quorvane::gui {

class QtSurface;

// The selection of the list view kItemList as the item list's selection port. Like the
// surface's calls, each call is carried out on the GUI thread (off it, while the caller waits).
class ListViewSelection : public itemlist::ListSelection {
  public:
    explicit ListViewSelection(QtSurface& surface) : surface_(surface) {}

    std::vector<itemlist::RowKey> selected_keys() override;
    void select(itemlist::RowKey key) override;
    void deselect(itemlist::RowKey key) override;

  private:
    void set_selected(itemlist::RowKey key, bool selected);

    QtSurface& surface_;
};

class QtSurface : public QObject, public ui::WindowSurface {
    Q_OBJECT

  public:
    // The list view (kItemList) shows `item_list` (which must outlive the surface); without one,
    // a list of the surface's own.
    explicit QtSurface(itemlist::ItemList* item_list = nullptr, QObject* parent = nullptr);
    ~QtSurface() override;

    // --- Desktop program set-up (GUI thread) ---

    // The handler that a click of this button runs, on the GUI thread.
    void set_click_handler(ui::ControlId button, std::function<void()> handler);
    // Runs on the GUI thread each time the window is created from its form, before it is first shown.
    void on_window_created(std::string_view window, std::function<void(QWidget&)> setup);
    // A pop-up menu that popup_menu() shows; the surface does not own it.
    void register_menu(ui::ControlId menu, QMenu* widget);
    // Replaces the opening of addresses with the associated program (tests record them instead). The
    // opener answers whether a program took the address; when none did, the user is told in a message box.
    void set_shell_opener(std::function<bool(const QUrl&)> opener);
    // The folder where the file dialogs start (the run directory), in the file system's own bytes. The
    // save-path dialog starts at the save-path box's file instead, its name filled in.
    void set_dialog_directory(const std::string& directory);
    // The window that a message box or dialog opened now belongs to: the active window, else the splash
    // or the main window while shown, else none.
    QWidget* dialog_parent() const;
    // A window that refuses its close box (and the Escape key) unless close_window() closes it.
    static void refuse_close(QWidget& window);

    // The window, creating it from its form (hidden) when it does not exist yet. GUI thread.
    QWidget* ensure_window(std::string_view window);
    // The window when it exists, else nullptr. GUI thread.
    QWidget* find_window(std::string_view window) const;
    // The control inside its window, or nullptr. GUI thread.
    QWidget* find_control(ui::ControlId control) const;

    // The rows the list view (kItemList) shows, and the view's selection of them.
    itemlist::ItemList& item_list() { return *item_list_; }
    itemlist::ListSelection& list_selection() { return list_selection_; }

    // Carries out the queued log text and jobs now. GUI thread. Not re-entered: called from a queued job,
    // it returns at once (the batch being carried out goes on after the job).
    void flush_appends();

    // --- WindowSurface ---
    std::string read_text(ui::ControlId control, ui::TextProperty property = ui::TextProperty::Text) override;
    void write_text(ui::ControlId control, std::string_view value,
                    ui::TextProperty property = ui::TextProperty::Text) override;
    bool read_flag(ui::ControlId control, ui::FlagProperty property) override;
    void write_flag(ui::ControlId control, ui::FlagProperty property, bool value) override;
    int read_number(ui::ControlId control, ui::NumberProperty property) override;
    void write_number(ui::ControlId control, ui::NumberProperty property, int value) override;
    bool window_visible(std::string_view window) override;
    void show_window(std::string_view window, bool visible) override;
    void restore_window(std::string_view window) override;
    void open_window(std::string_view window, bool modal) override;
    void close_window(std::string_view window) override;
    bool window_open(std::string_view window) override;
    void message_box(std::string_view text, std::string_view title = {},
                     ui::MessageIcon icon = ui::MessageIcon::Information) override;
    bool ask_yes_no(std::string_view text, std::string_view title) override;
    void process_events() override;
    void process_events_for(int milliseconds) override;
    std::optional<std::filesystem::path> file_dialog(ui::ControlId dialog, ui::FileDialogMode mode) override;
    void popup_menu(ui::ControlId menu) override;
    void click(ui::ControlId button) override;
    void set_clipboard_text(std::string_view text) override;
    void open_with_shell(std::string_view address) override;
    void set_timer(std::string_view window, int period_ms, std::function<void()> handler) override;
    void append_text(ui::ControlId box, std::string_view text) override;
    void run_on_window_thread(const std::function<void()>& job) override;
    void queue_on_window_thread(std::function<void()> job) override;

  private:
    using Key = std::pair<std::string, std::string>;
    // A queued log text, or a queued job when `job` is set.
    struct Pending {
        Key box;
        QString text;
        std::function<void()> job;
    };
    // Queues the entry and makes sure a batch is due (carried out at once on the GUI thread).
    void enqueue(Pending entry);

    bool on_gui_thread() const;
    // Runs `job` on the GUI thread and waits for it.
    void run_on_gui(const std::function<void()>& job);
    template <class Result, class Job>
    Result call_on_gui(Job&& job) {
        Result result{};
        run_on_gui([&] { result = job(); });
        return result;
    }
    QWidget* create_window(std::string_view window);
    void connect_buttons(QWidget& window);
    void dispatch_click(const Key& button);

    std::unique_ptr<itemlist::ItemList> own_item_list_;
    itemlist::ItemList* item_list_;
    ListViewSelection list_selection_{*this};
    std::map<std::string, QPointer<QWidget>, std::less<>> windows_;
    std::map<Key, std::function<void()>> click_handlers_;
    std::multimap<std::string, std::function<void(QWidget&)>, std::less<>> window_setups_;
    std::map<Key, QPointer<QMenu>> menus_;
    std::function<bool(const QUrl&)> shell_opener_;
    QString dialog_directory_;

    std::mutex pending_mutex_;
    std::deque<Pending> pending_;
    bool flush_posted_ = false;
    // A batch is being carried out (GUI thread only).
    bool flushing_ = false;
};

}  // namespace quorvane::gui
