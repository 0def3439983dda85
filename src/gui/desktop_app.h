// The desktop program: the main window and its companions (splash, tray icon, menus), the start-up
// sequence behind the splash, and the wiring of every control to the core's handlers.
//
// One DesktopApp per process, made on the GUI thread after the QApplication. The GUI tests make it with
// their own options (a run directory, no processor restriction, a tray or none, an exit that returns).
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_state.h"
#include "app/startup.h"
#include "settings/settings.h"
#include "window/sidebar.h"

class QMainWindow;

class QTimer;
class QRect;
class QMenu;
class QSystemTrayIcon;

namespace quorvane::transport {
class Transport;
}
namespace quorvane::window {
class SurfaceRunReporter;
}
namespace quorvane::markup {
class BrowserEngine;
}

namespace quorvane::gui {

namespace browser {
class WebEngineHost;
}

class NavigationBar;
class QtSurface;
class SingleInstance;
class RunMemory;

struct DesktopOptions {
    std::optional<std::string> home;  // --home DIR; else $QUORVANE_HOME, else the default run directory
    bool restrict_processor = true;   // start-up ends by keeping the process on its first processor
    std::optional<bool> tray;         // whether the desktop has a tray; nothing: ask the desktop
    // "确 定" of the exit confirmation, after the cookie store is flushed. Default: end the process at once
    // with exit code 0.
    std::function<void()> end_process;
};

class DesktopApp : public QObject {
    Q_OBJECT

  public:
    explicit DesktopApp(DesktopOptions options = {});
    ~DesktopApp() override;

    // The start-up sequence (app::Startup's steps, with the splash and window steps between them) behind
    // the splash. False when it failed (no run directory or no credentials): the failure has been shown,
    // the main window never appeared, and the program ends with exit code 0.
    bool start();

    QtSurface& surface() { return *surface_; }
    app::AppState& state() { return state_; }
    const settings::Settings& settings() const { return settings_; }
    const std::string& run_directory() const { return run_directory_; }
    QMainWindow* main_window() const;
    NavigationBar* navigation_bar() const { return navigation_bar_; }
    QMenu* list_menu() const { return list_menu_; }
    QMenu* tray_menu() const { return tray_menu_; }
    QSystemTrayIcon* tray_icon() const { return tray_icon_.get(); }
    bool has_tray() const { return tray_available_; }

    // A click of navigation item 1 to 7 (numbered from the left).
    void navigate(int item);
    // The status bar's progress of a generation run (hidden while no run is going).
    QProgressBar* run_progress() const { return run_progress_; }
    // Sizes and places the main window for a screen whose free area is `available` (logical pixels): its
    // minimum size never larger than the area, the window inside it. Start-up calls it with the screen's
    // area; tests with the area a scaled screen would have.
    void fit_main_window(const QRect& available);
    // The tray icon's click, its menu's "显示主窗口", a second start on the run directory: the main window
    // shown and restored.
    void restore_from_tray();
    // The completion window's "检查数据包": checks the package the last run wrote on a thread of its own,
    // then shows the summary and the problems in the window 数据包检查 (its text box is read-only and can
    // be copied from). The button is disabled while the check runs.
    // A check started when the completion window opens (`show_result` false) only writes its line there
    // ("检查发现 N 个问题").
    void check_written_package(bool show_result = true);
    // How many times the tray icon has told that the close box only hid the window (once per process).
    int tray_notices_shown() const { return tray_notices_shown_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_main_window();
    void make_pages_scrollable();
    void wire_keyboard();
    void focus_current_page();
    bool claim_run_directory();
    void use_save_path(const std::string& path);
    void restore_list();
    void ask_about_unfinished_run();
    void wire_buttons();
    // Keeps the option values that a run reads as it goes in step with the settings page's boxes.
    void wire_live_options();
    // The tab "货源监控" beside the operation log (kLogPage): the source watch and the copy history.
    void add_source_watch_page();
    void build_menus();
    void install_tray_icon();
    void setup_secondary_windows();
    void add_to_list();
    browser::WebEngineHost& web_engine();
    void open_login_window();
    void start_run();
    void update_run_progress();
    void finish_runs();
    void wait_ms(int milliseconds);
    void confirm_exit();
    void package_check_done(int problems_found);
    void show_package_check(const std::string& summary, const std::string& problems);
    void tell_once_about_tray();
    // The operation log's line for a cookie file that cannot be written.
    static std::string cookie_write_failure_text(std::string_view path);

    DesktopOptions options_;
    std::unique_ptr<QtSurface> surface_;
    std::unique_ptr<SingleInstance> single_instance_;
    std::unique_ptr<RunMemory> run_memory_;  // made by start() once the run directory is known
    // A generation run's reports, shown on the window (GUI thread).
    std::unique_ptr<window::SurfaceRunReporter> run_reporter_;
    app::AppState state_;
    // Run directory, settings and transport: brought up by start(), alive until the program ends.
    app::Startup startup_;
    const settings::Settings& settings_ = startup_.settings();
    const std::string& run_directory_ = startup_.run_directory_path();
    transport::Transport* transport_ = nullptr;  // startup_'s, once start() has opened it
    // Made when first needed (a list page through the browser, the login window); outlives the windows.
    std::unique_ptr<browser::WebEngineHost> web_;
    QPointer<QProgressBar> run_progress_;
    QTimer* run_progress_timer_ = nullptr;
    QPointer<QWidget> main_;
    QPointer<QWidget> address_box_;
    window::AddressBox address_state_;  // whether the address box is untouched behind its placeholder
    NavigationBar* navigation_bar_ = nullptr;
    QMenu* list_menu_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_icon_;
    bool tray_available_ = false;
    // The package file the completion window is about (GBK path text), and the thread checking it; the
    // thread is joined before anything it reports to goes.
    std::string completed_package_;
    std::jthread package_check_;
    bool package_check_running_ = false;  // GUI thread only
    bool check_again_shown_ = false;      // "检查数据包" was clicked while a check ran
    int tray_notices_shown_ = 0;
    std::atomic<bool> cookie_failure_logged_{false};
};

}  // namespace quorvane::gui
