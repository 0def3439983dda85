/*
 * Serves the program's window surface with Qt widgets. Windows are loaded from forms by name and
 * kept in windows_, controls are found by window and object name, and every read, write and dialog
 * runs on the thread that owns the surface, blocking a caller from another thread until it is
 * done. Button clicks reach click_handlers_, keyed by window and button name, through connections
 * made when a window is created. Appended text and queued jobs share one locked queue that
 * flush_appends empties in order on the GUI thread; reading the log box and processing events
 * flush it first. ListViewSelection reads and changes the item list's selection through the same
 * surface.
 */
#include "gui/qt_surface.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "gui/file_dialogs.h"
#include "gui/forms.h"
#include "gui/item_list_model.h"
#include "gui/keyboard.h"
#include "gui/qt_text.h"
#include "gui/row_counter.h"
#include "gui/widget_adapter.h"

namespace quorvane::gui {

namespace {

// Set by close_window so that CloseRefuser lets that window's close through; the main window's
// flag is set back to false afterward.
constexpr char kForceCloseProperty[] = "quorvaneForceClose";

// Swallows close requests and the Escape key of a window unless close_window() set its force flag.
class CloseRefuser : public QObject {
  public:
    using QObject::QObject;

  protected:
    // The force flag is checked first, so a forced close passes every event; otherwise a close is
    // ignored and swallowed, and only the Escape key is blocked while other keys pass.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->property(kForceCloseProperty).toBool()) {
            return false;
        }
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            return true;
        }
        return false;
    }
};

}  // namespace

// A null item_list makes the surface own an empty list; otherwise the given list is used, and
// item_list_ points at whichever applies.
QtSurface::QtSurface(itemlist::ItemList* item_list, QObject* parent)
    : QObject(parent),
      own_item_list_(item_list == nullptr ? std::make_unique<itemlist::ItemList>() : nullptr),
      item_list_(item_list == nullptr ? own_item_list_.get() : item_list) {
    // The default opener hands the address to the desktop; set_shell_opener replaces it.
    shell_opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QtSurface::~QtSurface() {
    // The windows made from forms go with the surface that made them.
    for (auto& [name, window] : windows_) {
        delete window.data();
    }
}

bool QtSurface::on_gui_thread() const {
    return QThread::currentThread() == thread();
}

void QtSurface::run_on_gui(const std::function<void()>& job) {
    if (on_gui_thread()) {
        job();
        return;
    }
    // The blocking connection holds the caller until the GUI thread has run the job, which is why
    // capturing job by reference is sound; the GUI thread must not itself be waiting on the
    // calling thread then.
    QMetaObject::invokeMethod(
        this, [&job] { job(); }, Qt::BlockingQueuedConnection);
}

void QtSurface::set_click_handler(ui::ControlId button, std::function<void()> handler) {
    // One handler per button: a later call replaces the earlier one, and an empty function is
    // stored but never called by dispatch_click.
    click_handlers_[{std::string(button.window), std::string(button.control)}] = std::move(handler);
}

void QtSurface::on_window_created(std::string_view window, std::function<void(QWidget&)> setup) {
    // Every setup registered under a name runs each time that window is created, including when it
    // is made again after being closed.
    window_setups_.emplace(std::string(window), std::move(setup));
}

void QtSurface::register_menu(ui::ControlId menu, QMenu* widget) {
    menus_[{std::string(menu.window), std::string(menu.control)}] = widget;
}

void QtSurface::set_shell_opener(std::function<bool(const QUrl&)> opener) {
    shell_opener_ = std::move(opener);
}

void QtSurface::refuse_close(QWidget& window) {
    // The filter is parented to the window, so it goes with it.
    window.installEventFilter(new CloseRefuser(&window));
}

QWidget* QtSurface::find_window(std::string_view window) const {
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.data();
}

QWidget* QtSurface::ensure_window(std::string_view window) {
    if (QWidget* existing = find_window(window)) {
        return existing;
    }
    return create_window(window);
}

// Loads the form (null when it cannot), registers it, attaches the item list model where the list
// lives, connects named buttons and Enter, and runs the registered setups last, when the window
// and its controls can already be found by name.
QWidget* QtSurface::create_window(std::string_view window) {
    std::unique_ptr<QWidget> form = load_form(window);
    if (!form) {
        return nullptr;
    }
    QWidget* widget = form.release();  // a top-level window owns itself (deleted on close, or by its owner)
    // Only the main window is kept when closed; every other window is deleted on close and made
    // again by ensure_window.
    if (window != ui::windows::kMain) {
        widget->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Registered before the setups run, so find_control reaches this window from inside them.
    windows_[std::string(window)] = widget;
    if (window == ui::main_window::kItemList.window) {
        if (auto* view =
                widget->findChild<QAbstractItemView*>(from_name(ui::main_window::kItemList.control))) {
            // The model and the row counter label follow item_list_; the model is parented to the
            // view and goes with it.
            auto* model = new ItemListModel(*item_list_, view);
            view->setModel(model);
            if (auto* counter = widget->findChild<QLabel*>(from_name(ui::main_window::kCountLabel.control))) {
                follow_row_count(*model, *counter);
            }
        }
    }
    connect_buttons(*widget);
    press_buttons_with_enter(*widget);
    auto [first, last] = window_setups_.equal_range(std::string(window));
    for (auto it = first; it != last; ++it) {
        it->second(*widget);
    }
    return widget;
}

void QtSurface::connect_buttons(QWidget& window) {
    // The key uses the window's object name, and only buttons present now with a non-empty name
    // are connected; buttons added later never reach a handler.
    const std::string window_name = window.objectName().toStdString();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        const std::string name = button->objectName().toStdString();
        if (name.empty()) {
            continue;
        }
        Key key{window_name, name};
        connect(button, &QAbstractButton::clicked, this, [this, key] { dispatch_click(key); });
    }
}

void QtSurface::dispatch_click(const Key& button) {
    auto found = click_handlers_.find(button);
    // A button with no handler, or an empty one, does nothing when clicked.
    if (found != click_handlers_.end() && found->second) {
        // A copy: the handler may replace itself.
        std::function<void()> handler = found->second;
        handler();
    }
}

QWidget* QtSurface::find_control(ui::ControlId control) const {
    QWidget* window = find_window(control.window);
    if (window == nullptr) {
        return nullptr;
    }
    const QString name = from_name(control.control);
    // A control name can name the window itself, so window properties go through the same calls.
    if (window->objectName() == name) {
        return window;
    }
    return window->findChild<QWidget*>(name);
}

std::string QtSurface::read_text(ui::ControlId control, ui::TextProperty property) {
    return call_on_gui<std::string>([&] {
        // Text queued by append_text is inserted first, so the read includes everything appended
        // before it.
        if (control == ui::main_window::kLogBox) {
            flush_appends();
        }
        QWidget* widget = find_control(control);
        // A missing window or control reads as an empty string.
        return widget == nullptr ? std::string() : to_gbk(read_widget_text(*widget, property));
    });
}

void QtSurface::write_text(ui::ControlId control, std::string_view value, ui::TextProperty property) {
    const QString text = from_gbk(value);
    run_on_gui([&] {
        if (QWidget* widget = find_control(control)) {
            write_widget_text(*widget, property, text);
        }
    });
}

bool QtSurface::read_flag(ui::ControlId control, ui::FlagProperty property) {
    return call_on_gui<bool>([&] {
        QWidget* widget = find_control(control);
        // A missing control reads as visible for the Visible flag and false for every other flag.
        return widget == nullptr ? property == ui::FlagProperty::Visible
                                 : read_widget_flag(*widget, property);
    });
}

void QtSurface::write_flag(ui::ControlId control, ui::FlagProperty property, bool value) {
    run_on_gui([&] {
        if (QWidget* widget = find_control(control)) {
            write_widget_flag(*widget, property, value);
        }
    });
}

int QtSurface::read_number(ui::ControlId control, ui::NumberProperty property) {
    return call_on_gui<int>([&] {
        QWidget* widget = find_control(control);
        // A missing control reads as 0.
        return widget == nullptr ? 0 : read_widget_number(*widget, property);
    });
}

void QtSurface::write_number(ui::ControlId control, ui::NumberProperty property, int value) {
    run_on_gui([&] {
        if (QWidget* widget = find_control(control)) {
            write_widget_number(*widget, property, value);
        }
    });
}

bool QtSurface::window_visible(std::string_view window) {
    return call_on_gui<bool>([&] {
        QWidget* widget = find_window(window);
        return widget != nullptr && widget->isVisible();
    });
}

void QtSurface::show_window(std::string_view window, bool visible) {
    run_on_gui([&] {
        if (QWidget* widget = find_window(window)) {
            widget->setVisible(visible);
        }
    });
}

void QtSurface::restore_window(std::string_view window) {
    run_on_gui([&] {
        if (QWidget* widget = find_window(window)) {
            // Only the minimized and maximized bits are cleared; then the window is shown, raised
            // and activated.
            widget->setWindowState(widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            widget->show();
            widget->raise();
            widget->activateWindow();
        }
    });
}

void QtSurface::open_window(std::string_view window, bool modal) {
    run_on_gui([&] {
        // A QPointer, because a window deleted on close can be destroyed while the dialog or the
        // local loop runs.
        QPointer<QWidget> widget = ensure_window(window);
        if (widget == nullptr) {
            return;
        }
        if (!modal) {
            widget->show();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(widget.data())) {
            dialog->exec();
            return;
        }
        // A modal window that is not a dialog gets a local event loop that ends when the window is
        // destroyed or, checked every 50 ms by the timer, no longer visible, since hiding sends no
        // signal.
        widget->setWindowModality(Qt::ApplicationModal);
        widget->show();
        QEventLoop loop;
        connect(widget, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer watch;
        connect(&watch, &QTimer::timeout, &loop, [&] {
            if (widget == nullptr || !widget->isVisible()) {
                loop.quit();
            }
        });
        watch.start(50);
        loop.exec();
    });
}

void QtSurface::close_window(std::string_view window) {
    run_on_gui([&] {
        QPointer<QWidget> widget = find_window(window);
        if (widget == nullptr) {
            return;
        }
        // The flag lets CloseRefuser pass the close; a dialog's done and close may delete the
        // window, hence the null checks after each step.
        widget->setProperty(kForceCloseProperty, true);
        if (auto* dialog = qobject_cast<QDialog*>(widget.data())) {
            dialog->done(QDialog::Rejected);
        }
        if (widget != nullptr && widget->isVisible()) {
            widget->close();
        }
        if (widget != nullptr) {
            widget->hide();
            // Other windows leave windows_ and are deleted later; the main window stays registered
            // and refuses closes again.
            if (window != ui::windows::kMain) {
                windows_.erase(std::string(window));
                widget->deleteLater();
            } else {
                widget->setProperty(kForceCloseProperty, false);
            }
        }
    });
}

bool QtSurface::window_open(std::string_view window) {
    return call_on_gui<bool>([&] {
        QWidget* widget = find_window(window);
        if (widget == nullptr) {
            return false;
        }
        // The main window lives as long as the program, shown or hidden in the tray.
        return window == ui::windows::kMain || widget->isVisible();
    });
}

// The active visible window first, then the splash or the main window if shown and not minimized;
// with none, boxes open without a parent.
QWidget* QtSurface::dialog_parent() const {
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible()) {
        return active;
    }
    // A box opened during start-up belongs to the splash, so it shows above the splash (which stays on
    // top of every other window) instead of behind it.
    for (std::string_view name : {ui::windows::kSplash, ui::windows::kMain}) {
        QWidget* window = find_window(name);
        if (window != nullptr && window->isVisible() && !window->isMinimized()) {
            return window;
        }
    }
    return nullptr;
}

void QtSurface::message_box(std::string_view text, std::string_view title, ui::MessageIcon icon) {
    const QString body = from_gbk(text);
    // An empty title gives the default caption.
    const QString caption = title.empty() ? QStringLiteral("信息：") : from_gbk(title);
    run_on_gui([&] {
        QWidget* parent = dialog_parent();
        QMessageBox box(icon == ui::MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                        caption, body, QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("quorvaneMessageBox"));
        if (parent != nullptr && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            // Above a window that stays on top (the splash, the completion window) the box must too.
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        }
        box.exec();
    });
}

bool QtSurface::ask_yes_no(std::string_view text, std::string_view title) {
    const QString body = from_gbk(text);
    const QString caption = from_gbk(title);
    return call_on_gui<bool>([&] {
        QWidget* parent = dialog_parent();
        QMessageBox box(QMessageBox::Question, caption, body, QMessageBox::Yes | QMessageBox::No, parent);
        box.setObjectName(QStringLiteral("quorvaneQuestionBox"));
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        // No is the default, so Enter answers no.
        box.setDefaultButton(QMessageBox::No);
        if (parent != nullptr && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        }
        return box.exec() == QMessageBox::Yes;
    });
}

ui::WindowSurface::Answer QtSurface::ask_yes_no_or_later(std::string_view text, std::string_view title) {
    const QString body = from_gbk(text);
    const QString caption = from_gbk(title);
    return call_on_gui<Answer>([&] {
        QWidget* parent = dialog_parent();
        QMessageBox box(QMessageBox::Question, caption, body, QMessageBox::Yes | QMessageBox::No, parent);
        box.setObjectName(QStringLiteral("quorvaneQuestionBox"));
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        // Yes is the default here, so Enter answers yes; a click on either button returns that
        // answer.
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the close box press a button that is never shown: "not now".
        QPushButton* later = box.addButton(QMessageBox::Cancel);
        later->hide();
        box.setEscapeButton(later);
        if (parent != nullptr && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        }
        // The return value of exec is not used; the clicked button decides, and Escape or the
        // close box give Later.
        box.exec();
        if (box.clickedButton() == box.button(QMessageBox::Yes)) {
            return Answer::Yes;
        }
        return box.clickedButton() == box.button(QMessageBox::No) ? Answer::No : Answer::Later;
    });
}

void QtSurface::process_events() {
    if (!on_gui_thread()) {
        return;  // only the window thread has window events to handle
    }
    // Queued texts and jobs run before other pending events.
    flush_appends();
    QCoreApplication::processEvents();
}

void QtSurface::process_events_for(int milliseconds) {
    if (!on_gui_thread()) {
        // Off the window thread there are no window events: a plain pause.
        if (milliseconds > 0) {
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        }
        return;
    }
    flush_appends();
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // A local loop handles events until the time is up, so 200 keeps the window live for about 200
    // ms before returning.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens a non-native file dialog, so the Chinese label texts set below apply; it starts in
// dialog_directory_, or in the folder of the path in the dialog's text box when that folder
// exists, with that file's name selected. Cancel or no selection gives nullopt.
std::optional<std::filesystem::path> QtSurface::file_dialog(ui::ControlId dialog, ui::FileDialogMode mode) {
    return call_on_gui<std::optional<std::filesystem::path>>([&]() -> std::optional<std::filesystem::path> {
        const std::optional<FileDialogSpec> spec = file_dialog_spec(dialog);
        QWidget* parent = find_window(dialog.window);
        // The dialog's own window when it is shown, else the usual dialog parent.
        QFileDialog box(parent != nullptr && parent->isVisible() ? parent : dialog_parent());
        box.setObjectName(from_name(dialog.control));
        box.setOption(QFileDialog::DontUseNativeDialog);
        if (!dialog_directory_.isEmpty()) {
            box.setDirectory(dialog_directory_);
        }
        // The dialog's own captions in Chinese even where Qt's translation is not installed.
        box.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
        box.setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N)："));
        box.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
        box.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
        if (mode == ui::FileDialogMode::Open) {
            box.setLabelText(QFileDialog::Accept, QStringLiteral("打开(&O)"));
            box.setWindowTitle(QStringLiteral("打开"));
            box.setAcceptMode(QFileDialog::AcceptOpen);
            box.setFileMode(QFileDialog::ExistingFile);
        } else {
            box.setLabelText(QFileDialog::Accept, QStringLiteral("保存(&S)"));
            box.setWindowTitle(QStringLiteral("另存为"));
            box.setAcceptMode(QFileDialog::AcceptSave);
            box.setFileMode(QFileDialog::AnyFile);
        }
        if (spec) {
            box.setNameFilters(spec->name_filters);
            box.setDefaultSuffix(spec->default_suffix);
            // The file named in the box beside the dialog's button: its folder, its name filled in.
            const auto* current = qobject_cast<QLineEdit*>(find_control(spec->current_file));
            const QString path = current != nullptr ? current->text().trimmed() : QString();
            if (!path.isEmpty()) {
                const QFileInfo file(path);
                if (file.absoluteDir().exists()) {
                    box.setDirectory(file.absolutePath());
                }
                box.selectFile(file.fileName());
            }
        }
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        // The file system's own bytes of the name, unconverted.
        const QByteArray name = QFile::encodeName(box.selectedFiles().constFirst());
        return std::filesystem::path(std::string(name.constData(), static_cast<std::size_t>(name.size())));
    });
}

void QtSurface::popup_menu(ui::ControlId menu) {
    run_on_gui([&] {
        auto found = menus_.find({std::string(menu.window), std::string(menu.control)});
        // An unregistered or null menu shows nothing; a registered one pops up at the mouse.
        if (found != menus_.end() && found->second != nullptr) {
            found->second->popup(QCursor::pos());
        }
    });
}

void QtSurface::click(ui::ControlId button) {
    run_on_gui([&] {
        // A real button clicks itself, reaching its handler through its clicked connection; a name
        // with no button widget calls its handler directly.
        if (auto* widget = qobject_cast<QAbstractButton*>(find_control(button))) {
            widget->click();
        } else {
            dispatch_click({std::string(button.window), std::string(button.control)});
        }
    });
}

void QtSurface::set_clipboard_text(std::string_view text) {
    const QString value = from_gbk(text);
    run_on_gui([&] { QGuiApplication::clipboard()->setText(value); });
}

void QtSurface::open_with_shell(std::string_view address) {
    const QString target = from_gbk(address);
    run_on_gui([&] {
        const QUrl url =
            target.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
        if (!shell_opener_(url)) {
            // A failed open shows a warning box; this nested call runs at once, as it is already
            // on the GUI thread.
            message_box(to_gbk(QStringLiteral("没有找到可以打开它的程序：") + target),
                        to_gbk(QStringLiteral("提示")), ui::MessageIcon::Warning);
        }
    });
}

void QtSurface::set_dialog_directory(const std::string& directory) {
    // Stored decoded from the file system's bytes; file_dialog uses it as its starting folder.
    dialog_directory_ = QFile::decodeName(QByteArray::fromStdString(directory));
}

void QtSurface::set_timer(std::string_view window, int period_ms, std::function<void()> handler) {
    run_on_gui([&] {
        QObject* owner = find_window(window);
        // A window's timer is parented to it and stops when the window is deleted; with no such
        // window it belongs to the surface. The handler runs on the GUI thread every period_ms.
        auto* timer = new QTimer(owner != nullptr ? owner : this);  // owned by its window
        connect(timer, &QTimer::timeout, this, [handler = std::move(handler)] { handler(); });
        timer->start(period_ms);
    });
}

void QtSurface::append_text(ui::ControlId box, std::string_view text) {
    // Inside a flush on the GUI thread the text goes straight in: entries queued before the
    // running job are already inserted, so the order holds.
    if (on_gui_thread() && flushing_) {
        // A queued job's own call: everything queued before the job has been carried out.
        if (QWidget* widget = find_control(box)) {
            append_widget_text(*widget, from_gbk(text));
        }
        return;
    }
    // Converted on the caller's thread, so the GUI thread only inserts.
    enqueue({{std::string(box.window), std::string(box.control)}, from_gbk(text), {}});
}

void QtSurface::run_on_window_thread(const std::function<void()>& job) {
    run_on_gui(job);
}

void QtSurface::queue_on_window_thread(std::function<void()> job) {
    // As in append_text: from inside a flush the job runs at once, after everything queued before.
    if (on_gui_thread() && flushing_) {
        job();
        return;
    }
    enqueue({{}, {}, std::move(job)});
}

// Only the first entry since the last flush posts a flush to the GUI thread; later ones ride on
// it, so three appends from a worker before the GUI thread wakes give one posted call. On the GUI
// thread the queue is flushed at once.
void QtSurface::enqueue(Pending entry) {
    bool post = false;
    {
        std::lock_guard lock(pending_mutex_);
        pending_.push_back(std::move(entry));
        if (!flush_posted_) {
            flush_posted_ = true;
            post = true;
        }
    }
    if (on_gui_thread()) {
        flush_appends();
    } else if (post) {
        QMetaObject::invokeMethod(
            this, [this] { flush_appends(); }, Qt::QueuedConnection);
    }
}

void QtSurface::flush_appends() {
    // The flag stops a nested flush when a job processes events or appends; the running loop picks
    // up anything added meanwhile.
    if (flushing_) {
        return;
    }
    flushing_ = true;
    std::unique_lock lock(pending_mutex_);
    // Cleared at the start, so an entry added by another thread during this flush posts a fresh
    // one.
    flush_posted_ = false;
    while (!pending_.empty()) {
        if (pending_.front().job) {
            const std::function<void()> job = std::move(pending_.front().job);
            pending_.pop_front();
            // The lock is released around each job and insertion, so other threads can keep
            // queueing and a job can queue more without blocking on the lock.
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        // Consecutive texts for the same box go in with one insertion.
        const Key key = pending_.front().box;
        QString text;
        // A queue holding A "x", A "y", a job, A "z" gives one insertion of "xy", then the job,
        // then "z"; another box ends a run too.
        while (!pending_.empty() && !pending_.front().job && pending_.front().box == key) {
            text += pending_.front().text;
            pending_.pop_front();
        }
        lock.unlock();
        if (QWidget* widget = find_control({key.first, key.second})) {
            append_widget_text(*widget, text);
        }
        lock.lock();
    }
    flushing_ = false;
}

// Read on the window thread while the caller waits; no item list gives an empty vector.
std::vector<itemlist::RowKey> ListViewSelection::selected_keys() {
    std::vector<itemlist::RowKey> keys;
    surface_.run_on_window_thread([&] {
        if (QWidget* list = surface_.find_control(ui::main_window::kItemList)) {
            keys = list_selected_keys(*list);
        }
    });
    return keys;
}

void ListViewSelection::select(itemlist::RowKey key) {
    set_selected(key, true);
}

void ListViewSelection::deselect(itemlist::RowKey key) {
    set_selected(key, false);
}

// key and selected are captured by reference, which holds because run_on_window_thread waits until
// the job is done.
void ListViewSelection::set_selected(itemlist::RowKey key, bool selected) {
    surface_.run_on_window_thread([&] {
        if (QWidget* list = surface_.find_control(ui::main_window::kItemList)) {
            set_list_key_selected(*list, key, selected);
        }
    });
}

}  // namespace quorvane::gui
