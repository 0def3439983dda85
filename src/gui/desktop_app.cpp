#include "gui/desktop_app.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/process_control.h"
#include "app/startup.h"
#include "common/encoding.h"
#include "common/files.h"
#include "common/gbk_literal.h"
#include "generation/controller.h"
#include "generation/generation_run.h"
#include "generation/package_location.h"
#include "generation/run_journal.h"
#include "generation/run_start.h"
#include "gui/browser/web_engine_browser.h"
#include "gui/browser/web_engine_host.h"
#include "gui/forms.h"
#include "gui/keyboard.h"
#include "gui/navigation_bar.h"
#include "gui/page_layout.h"
#include "gui/page_range_window.h"
#include "gui/picture_painter.h"
#include "gui/qt_surface.h"
#include "gui/qt_text.h"
#include "gui/qt_translations.h"
#include "gui/run_memory.h"
#include "gui/single_instance.h"
#include "gui/source_watch_page.h"
#include "gui/widget_adapter.h"
#include "gui/window_placement.h"
#include "history/skip_copied.h"
#include "itemlist/list_selection.h"
#include "listing/add_to_list.h"
#include "listing/collection_context.h"
#include "listing/page_range.h"
#include "package/package_check.h"
#include "settings/title_files.h"
#include "transport/transport.h"
#include "ui/operation_log.h"
#include "window/completion_window.h"
#include "window/generation_handlers.h"
#include "window/list_commands.h"
#include "window/list_menu.h"
#include "window/options_page.h"
#include "window/page_range_window.h"
#include "window/sidebar.h"
#include "window/surface_reporter.h"
#include "window/window_reporter.h"

namespace quorvane::gui {

using namespace common::literals;
namespace m = ui::main_window;

namespace {

const char* const kIntroduction =
    "QuorvaneTessaly 把批发市场上的宝贝复制成助理软件可以直接导入的数据包：标题、价格、数量、属性、SKU、"
    "宝贝描述和全部图片。\n"
    "\n"
    "使用方法：\n"
    "1. 在上方导航栏选择“单个采集”、“列表采集”或“店铺采集”；\n"
    "2. 在“采集”页输入宝贝、分类或店铺的网页地址，点“添加到列表”；\n"
    "3. 确认保存路径后点“生成数据包”，完成后右下角弹出统计窗口，列表中剩下的是失败的宝贝。\n"
    "\n"
    "使用条款：本工具只用于复制您有权使用的商品资料。请遵守市场的规则和商品资料（文字、图片）的版权，"
    "因使用本工具产生的后果由使用者自行承担。";

QPixmap svg_pixmap(const QString& resource, QSize size, qreal ratio) {
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

DesktopApp::DesktopApp(DesktopOptions options) : options_(std::move(options)), startup_(options_.home) {
    init_resources();
    install_qt_translations();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.svg")));
    QGuiApplication::setApplicationDisplayName(QString());
    surface_ = std::make_unique<QtSurface>(&state_.items);
    single_instance_ = std::make_unique<SingleInstance>();
    run_reporter_ = std::make_unique<window::SurfaceRunReporter>(*surface_, surface_->list_selection());
    // The close opened the completion window; its "检查数据包" checks the package just written.
    run_reporter_->on_package_written([this](const generation::GenerationRun& run) {
        completed_package_ = run.settings().package_path;
        surface_->write_flag(ui::completion::kCheckLine, ui::FlagProperty::Visible, false);
        check_written_package(false);  // every package is checked; the window tells what was found
    });
    tray_available_ = options_.tray.value_or(QSystemTrayIcon::isSystemTrayAvailable());
    setup_secondary_windows();
    build_main_window();
    add_source_watch_page();
    build_menus();
    wire_buttons();
    wire_live_options();
}

DesktopApp::~DesktopApp() {
    if (package_check_.joinable()) {
        package_check_.join();  // a check takes a second or two; its result is then dropped with this object
    }
    finish_runs();
    run_memory_.reset();  // writes a list change still waiting
    // Widgets send events while they are destroyed; none of them reaches this object any more.
    if (main_ != nullptr) {
        main_->removeEventFilter(this);
    }
    if (address_box_ != nullptr) {
        address_box_->removeEventFilter(this);
    }
    tray_icon_.reset();
    run_reporter_.reset();
    surface_.reset();  // the windows, the main window with its menus among them
    web_.reset();      // after every web view of the windows
}

QMainWindow* DesktopApp::main_window() const {
    return qobject_cast<QMainWindow*>(main_.data());
}

void DesktopApp::build_main_window() {
    main_ = surface_->ensure_window(ui::windows::kMain);
    main_->installEventFilter(this);

    // The navigation bar fills the header label.
    auto* header = qobject_cast<QLabel*>(surface_->find_control(m::kHeaderLabel));
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(0, 0, 0, 0);
    navigation_bar_ = new NavigationBar(header);
    header_layout->addWidget(navigation_bar_);
    connect(navigation_bar_, &NavigationBar::item_clicked, this, &DesktopApp::navigate);

    QWidget* banner = surface_->find_control(m::kBanner);
    PicturePainter::install(*banner);
    if (auto* hint = qobject_cast<QLabel*>(surface_->find_control(m::kHint))) {
        hint->setStyleSheet(QStringLiteral("color: #5a2a0a;"));
    }

    // Start and help pages: our own pages from the resource file.
    if (auto* intro = qobject_cast<QPlainTextEdit*>(surface_->find_control(m::kIntroductionBox))) {
        intro->setPlainText(QString::fromUtf8(kIntroduction));
    }
    if (auto* start_page = qobject_cast<QTextBrowser*>(surface_->find_control(m::kStartPageBrowser))) {
        start_page->setSource(QUrl(QStringLiteral("qrc:/help/start.html")));
    }
    if (auto* help_page = qobject_cast<QTextBrowser*>(surface_->find_control(m::kHelpPageBrowser))) {
        help_page->setSource(QUrl(QStringLiteral("qrc:/help/help.html")));
    }

    // Icons of the caption-less buttons.
    if (auto* sample = qobject_cast<QToolButton*>(surface_->find_control(m::kSampleShopButton))) {
        sample->setIcon(QIcon(QStringLiteral(":/icons/sample_shop.svg")));
    }
    if (auto* result = qobject_cast<QToolButton*>(surface_->find_control(m::kCompletionButton))) {
        result->setIcon(QIcon(QStringLiteral(":/icons/completion.svg")));
    }
    if (auto* login = qobject_cast<QToolButton*>(surface_->find_control(m::kLoginButton))) {
        login->setIcon(QIcon(QStringLiteral(":/icons/login.svg")));
        login->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    if (auto* list = qobject_cast<QTreeView*>(surface_->find_control(m::kItemList))) {
        list->setColumnWidth(0, 500);
        list->setColumnWidth(1, 100);
        list->setColumnWidth(2, 50);
        list->setColumnWidth(3, 100);
    }

    // The progress of a generation run in the status bar: offers done of the run's total.
    if (auto* status = qobject_cast<QStatusBar*>(surface_->find_control(m::kStatusBar))) {
        run_progress_ = new QProgressBar(status);
        run_progress_->setObjectName(QStringLiteral("runProgress"));
        run_progress_->setMaximumWidth(260);
        run_progress_->setMaximumHeight(16);
        run_progress_->setToolTip(QStringLiteral("已处理的宝贝数 / 本次生成的宝贝总数"));
        run_progress_->hide();
        status->addPermanentWidget(run_progress_);
    }
    run_progress_timer_ = new QTimer(this);
    run_progress_timer_->setInterval(200);
    connect(run_progress_timer_, &QTimer::timeout, this, &DesktopApp::update_run_progress);

    address_box_ = surface_->find_control(m::kAddressBox);
    if (address_box_ != nullptr) {
        address_box_->installEventFilter(this);
    }
    // Enter in the address box (of any collection mode) does what "添加到列表" does.
    if (auto* address = qobject_cast<QLineEdit*>(address_box_.data())) {
        connect(address, &QLineEdit::returnPressed, this, [this] { surface_->click(m::kAddButton); });
        connect(address, &QLineEdit::textEdited, this,
                [this] { window::address_box_touched(address_state_); });
    }
    // The whole navigation bar, at every window width.
    header->setMinimumWidth(navigation_bar_->minimumSizeHint().width());
    make_pages_scrollable();
    wire_keyboard();
}

// The pages scroll on a screen too small for them; the list's button row stays below (page_layout.h).
void DesktopApp::make_pages_scrollable() {
    auto* pages = qobject_cast<QTabWidget*>(surface_->find_control(m::kPages));
    QWidget* collect_page = main_->findChild<QWidget*>(QStringLiteral("collectPage"));
    auto* button_row = main_->findChild<QHBoxLayout*>(QStringLiteral("listButtonRow"));
    if (main_window() != nullptr && pages != nullptr && collect_page != nullptr && button_row != nullptr) {
        gui::make_pages_scrollable(*main_window(), *pages, *collect_page, *button_row);
    }
}

// Tab runs from the navigation bar through the page shown (the page container takes no focus of its
// own: its tab headers are hidden); the list and the log show their focus; Delete in the list does what
// "删除" does.
void DesktopApp::wire_keyboard() {
    if (auto* pages = qobject_cast<QTabWidget*>(surface_->find_control(m::kPages))) {
        pages->setFocusPolicy(Qt::NoFocus);
        pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    }
    for (const ui::ControlId view : {m::kItemList, m::kLogBox}) {
        if (QWidget* widget = surface_->find_control(view)) {
            show_focus_frame(*widget);
        }
    }
    if (QWidget* list = surface_->find_control(m::kItemList)) {
        // A disabled button (a run is going) ignores the click.
        on_delete_key(*list, [this] { surface_->click(m::kDeleteButton); });
    }
}

// The keyboard's first stop on the page shown: its address box on a collection page, else the
// navigation bar.
void DesktopApp::focus_current_page() {
    auto* pages = qobject_cast<QTabWidget*>(surface_->find_control(m::kPages));
    const bool collecting = pages != nullptr && pages->currentWidget() != nullptr &&
                            pages->currentWidget()->objectName() == QLatin1String("collectPage");
    QWidget* target =
        collecting && address_box_ != nullptr ? address_box_.data() : static_cast<QWidget*>(navigation_bar_);
    if (target != nullptr) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

void DesktopApp::setup_secondary_windows() {
    surface_->on_window_created(ui::windows::kSplash, [](QWidget& splash) {
        splash.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        if (auto* picture = splash.findChild<QLabel*>(QStringLiteral("splashPicture"))) {
            picture->setPixmap(svg_pixmap(QStringLiteral(":/images/splash.svg"), QSize(460, 270),
                                          splash.devicePixelRatioF()));
        }
        place_centered(splash);
    });
    surface_->on_window_created(ui::windows::kExitConfirm, [](QWidget& window) {
        window.setFixedSize(273, 163);
        if (auto* picture = window.findChild<QLabel*>(QStringLiteral("exitPicture"))) {
            picture->setPixmap(svg_pixmap(QStringLiteral(":/icons/question.svg"), QSize(48, 48),
                                          window.devicePixelRatioF()));
        }
    });
    surface_->on_window_created(ui::windows::kCompletion, [](QWidget& window) {
        window.setWindowFlag(Qt::WindowStaysOnTopHint);
        // The check's line keeps its room while it is empty, so the window's size does not change.
        if (auto* line = window.findChild<QLabel*>(from_name(ui::completion::kCheckLine.control))) {
            QSizePolicy policy = line->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            line->setSizePolicy(policy);
            line->setMinimumWidth(
                line->fontMetrics().horizontalAdvance(QStringLiteral("检查发现 000 个问题")));
            line->hide();
        }
        if (auto* picture = window.findChild<QLabel*>(QStringLiteral("completionPicture"))) {
            picture->setPixmap(svg_pixmap(QStringLiteral(":/icons/completion.svg"), QSize(56, 56),
                                          window.devicePixelRatioF()));
        }
        // At the bottom right of the screen's free area (above a taskbar), at a size that does not change
        // with its texts.
        window.setFixedSize(window.sizeHint().expandedTo(QSize(260, 150)));
        place_bottom_right(window, 10);
    });
    surface_->on_window_created(ui::windows::kLogin, [this](QWidget& window) {
        close_with_escape(window, [this] { surface_->close_window(ui::windows::kLogin); });
    });
    surface_->on_window_created(ui::windows::kPackageCheck, [this](QWidget& window) {
        close_with_escape(window, [this] { surface_->close_window(ui::windows::kPackageCheck); });
    });
    surface_->on_window_created(ui::windows::kPageRange, [this](QWidget& window) {
        prepare_page_range_window(window, state_.listing_plan.last_page);
        window.setFixedSize(window.sizeHint().expandedTo(QSize(361, 169)));
        // Escape and the close box end the dialog as "取消" does: the window goes, the collection ends.
        if (auto* dialog = qobject_cast<QDialog*>(&window)) {
            connect(dialog, &QDialog::rejected, this, [this, dialog] {
                if (!dialog->property("quorvaneForceClose").toBool()) {
                    surface_->close_window(ui::windows::kPageRange);
                }
            });
        }
    });
}

void DesktopApp::add_source_watch_page() {
    auto* tabs = qobject_cast<QTabWidget*>(surface_->find_control(m::kLogPage));
    if (tabs == nullptr) {
        return;
    }
    auto source = [this] {
        return SourceWatchSource{
            state_.history_database,
            {state_.credentials, settings_.endpoints.api_gateway, settings_.network.api_timeout_seconds},
            transport_};
    };
    tabs->addTab(new SourceWatchPage(source, tabs), QStringLiteral("货源监控"));
}

void DesktopApp::build_menus() {
    // The item list's pop-up menu (kListMenu, "列表菜单").
    list_menu_ = new QMenu(main_);
    list_menu_->setObjectName(from_name(m::kListMenu.control));
    auto add = [this](QMenu* menu, const char* caption, std::function<void()> handler) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return action;
    };
    auto& items = state_.items;
    auto& selection = surface_->list_selection();
    add(list_menu_, "用IE打开宝贝链接",
        [this, &items, &selection] { window::open_address(*surface_, items, selection); });
    add(list_menu_, "用EXCEL打开宝贝列表",
        [this, &items] { window::open_in_excel(*surface_, items, run_directory_); });
    list_menu_->addSeparator();
    add(list_menu_, "复制宝贝地址",
        [this, &items, &selection] { window::copy_address(*surface_, items, selection); });
    add(list_menu_, "复制宝贝名称",
        [this, &items, &selection] { window::copy_name(*surface_, items, selection); });
    add(list_menu_, "删除选中宝贝", [&items, &selection] { itemlist::delete_selected(items, selection); });
    list_menu_->addSeparator();
    surface_->register_menu(m::kListMenu, list_menu_);
    if (auto* list = qobject_cast<QTreeView*>(surface_->find_control(m::kItemList))) {
        connect(list, &QWidget::customContextMenuRequested, this,
                [this] { window::show_list_menu(*surface_); });
    }

    // The tray icon's menu (kTrayMenu, "系统菜单").
    tray_menu_ = new QMenu(main_);
    tray_menu_->setObjectName(from_name(m::kTrayMenu.control));
    add(tray_menu_, "显示主窗口", [this] { restore_from_tray(); });
    tray_menu_->addSeparator();
    add(tray_menu_, "退出程序", [this] { window::ask_exit(*surface_); });
    surface_->register_menu(m::kTrayMenu, tray_menu_);
}

void DesktopApp::wire_live_options() {
    settings::Options& options = state_.options;
    auto box = [this](ui::ControlId control) {
        return qobject_cast<QAbstractButton*>(surface_->find_control(control));
    };
    if (QAbstractButton* download = box(m::kDescriptionPicturesBox)) {
        connect(download, &QAbstractButton::toggled, this,
                [&options](bool checked) { options.download_description_pictures = checked; });
    }
    if (QAbstractButton* space_only = box(m::kTaobaoSpaceOnlyBox)) {
        connect(space_only, &QAbstractButton::toggled, this,
                [&options](bool checked) { options.picture_space_only = checked; });
    }
    if (QAbstractButton* skip_copied = box(m::kSkipCopiedBox)) {
        connect(skip_copied, &QAbstractButton::toggled, this,
                [&options](bool checked) { options.skip_copied = checked; });
    }
    if (QAbstractButton* fast = box(m::kFastPicturesBox)) {
        connect(fast, &QAbstractButton::toggled, this,
                [&options](bool checked) { options.fast_pictures = checked; });
    }
    // No button checked (only before the settings are loaded) acts as Replace.
    const auto link_handling = [this, box, &options] {
        const auto checked = [&](ui::ControlId control) {
            QAbstractButton* button = box(control);
            return button != nullptr && button->isChecked();
        };
        options.link_handling = checked(m::kKeepLinksRadio)     ? settings::LinkHandling::Keep
                                : checked(m::kRemoveLinksRadio) ? settings::LinkHandling::Remove
                                                                : settings::LinkHandling::Replace;
    };
    for (const ui::ControlId radio : {m::kKeepLinksRadio, m::kRemoveLinksRadio, m::kReplaceLinksRadio}) {
        if (QAbstractButton* button = box(radio)) {
            connect(button, &QAbstractButton::toggled, this, link_handling);
        }
    }
    if (auto* replacement = qobject_cast<QLineEdit*>(surface_->find_control(m::kLinkReplacementBox))) {
        connect(replacement, &QLineEdit::textChanged, this,
                [&options](const QString& text) { options.set_link_replacement(to_gbk(text)); });
    }
}

void DesktopApp::wire_buttons() {
    QtSurface& s = *surface_;
    s.set_click_handler(m::kChangeSavePathButton, [this] { window::choose_save_path(*surface_, state_); });
    // The save path box (kSavePathBox) shows state_.save_path; whatever changes its text (the user, start-up,
    // "更改") changes the save path a run takes.
    if (auto* save_path = qobject_cast<QLineEdit*>(surface_->find_control(m::kSavePathBox))) {
        connect(save_path, &QLineEdit::textChanged, this,
                [this](const QString& text) { state_.save_path = to_gbk(text); });
    }
    s.set_click_handler(m::kDeleteButton,
                        [this] { itemlist::delete_selected(state_.items, surface_->list_selection()); });
    s.set_click_handler(m::kClearButton, [this] { state_.items.clear(); });
    s.set_click_handler(m::kImportButton, [this] { window::on_import_clicked(*surface_, state_.items); });
    s.set_click_handler(m::kExportButton, [this] { window::on_export_clicked(*surface_, state_.items); });
    s.set_click_handler(m::kSampleShopButton,
                        [this] { surface_->write_text(m::kAddressBox, settings_.endpoints.sample_shop); });
    s.set_click_handler(m::kSaveOptionsButton, [this] {
        window::save_options(*surface_, settings::options_file_path(run_directory_), state_.options);
    });
    // The tabs "价格调整" and "标题规则" have a "保存配置" of their own: the same save of the whole page.
    for (const QString& name : {QStringLiteral("priceSaveButton"), QStringLiteral("titleSaveButton")}) {
        if (auto* save = main_->findChild<QPushButton*>(name)) {
            connect(save, &QPushButton::clicked, this, [this] { surface_->click(m::kSaveOptionsButton); });
        }
    }
    s.set_click_handler(m::kLoginButton, [this] { open_login_window(); });
    s.set_click_handler(m::kAddButton, [this] { add_to_list(); });
    s.set_click_handler(ui::page_range::kConfirmButton,
                        [this] { window::confirm_page_range(*surface_, state_.listing_plan); });
    s.set_click_handler(ui::page_range::kCancelButton,
                        [this] { surface_->close_window(ui::windows::kPageRange); });
    s.set_click_handler(m::kStartButton, [this] { start_run(); });
    s.set_click_handler(m::kPauseButton, [this] { window::toggle_pause(*surface_, state_); });
    s.set_click_handler(m::kStopButton, [this] { window::stop_generation(*surface_, state_); });
    // The caption-less completion button opens the completion window of the last run again.
    s.set_click_handler(m::kCompletionButton, [this] {
        if (state_.run) {
            completed_package_ = state_.run->settings().package_path;
            window::show_completion(*surface_, *state_.run);
            surface_->write_flag(ui::completion::kCheckLine, ui::FlagProperty::Visible, false);
            check_written_package(false);
        }
    });
    s.set_click_handler(ui::completion::kCheckButton, [this] { check_written_package(); });
    s.set_click_handler(ui::completion::kOpenFolderButton, [this] {
        if (!completed_package_.empty()) {
            surface_->open_with_shell(
                common::gbk_path_text(common::native_path(completed_package_).parent_path()));
        }
    });
    s.set_click_handler(ui::exit_confirm::kConfirmButton, [this] { confirm_exit(); });
    s.set_click_handler(ui::exit_confirm::kCancelButton,
                        [this] { surface_->close_window(ui::windows::kExitConfirm); });
}

void DesktopApp::check_written_package(bool show_result) {
    if (completed_package_.empty()) {
        return;
    }
    if (package_check_running_) {
        // The file may have changed since that check began: a shown check runs afresh after it.
        if (show_result) {
            check_again_shown_ = true;
            surface_->write_flag(ui::completion::kCheckButton, ui::FlagProperty::Disabled, true);
        }
        return;
    }
    if (package_check_.joinable()) {
        package_check_.join();  // the previous check has reported: its thread has ended or is ending
    }
    package_check_running_ = true;
    if (show_result) {
        surface_->write_flag(ui::completion::kCheckButton, ui::FlagProperty::Disabled, true);
    }
    const std::filesystem::path file = common::native_path(completed_package_);
    package::CheckOptions options;
    // The run directory's banned words, the list the title rules use.
    options.banned_words = settings::banned_words_for_check(common::join_path(run_directory_, "options"));
    package_check_ = std::jthread([this, file, show_result, options = std::move(options)] {
        const package::PackageCheck check = package::check_package(file, options);
        std::string problems;
        for (const package::PackageProblem& problem : check.problems) {
            problems += package::problem_line(problem) + "\r\n";
        }
        if (check.status == package::CheckStatus::Checked && check.problems.empty()) {
            problems = "没有发现问题，可以导入。"_gbk;
        }
        // Shown by the GUI thread; this object outlives the thread (its destructor joins it), and a
        // result posted to it is dropped if it goes first.
        const int found =
            check.status == package::CheckStatus::Checked ? static_cast<int>(check.problems.size()) : 1;
        QMetaObject::invokeMethod(
            this,
            [this, summary = package::summary_line(check), problems = std::move(problems), found,
             show_result] {
                package_check_done(found);
                if (show_result) {
                    show_package_check(summary, problems);
                }
                if (check_again_shown_) {
                    check_again_shown_ = false;
                    check_written_package(true);
                }
            },
            Qt::QueuedConnection);
    });
}

// The completion window's line about the last check: how many problems it found.
void DesktopApp::package_check_done(int problems_found) {
    package_check_running_ = false;
    surface_->write_flag(ui::completion::kCheckButton, ui::FlagProperty::Disabled, check_again_shown_);
    if (!surface_->window_open(ui::windows::kCompletion)) {
        return;
    }
    surface_->write_text(ui::completion::kCheckLine,
                         problems_found > 0 ? "检查发现 "_gbk + std::to_string(problems_found) + " 个问题"_gbk
                                            : "检查没有发现问题"_gbk);
    surface_->write_flag(ui::completion::kCheckLine, ui::FlagProperty::Visible, true);
}

void DesktopApp::show_package_check(const std::string& summary, const std::string& problems) {
    surface_->open_window(ui::windows::kPackageCheck, false);
    surface_->write_text(ui::package_check::kSummary, summary);
    surface_->write_text(ui::package_check::kProblems, problems);
}

void DesktopApp::confirm_exit() {
    auto flush = [this] {
        if (transport_ && !transport_->cookies().flush()) {
            // The window goes away with the process: the line goes to standard error as well.
            const std::string text = cookie_write_failure_text(transport_->cookies().file());
            ui::OperationLog(*surface_).log_line(text + "\r\n");
            std::fprintf(stderr, "%s\n", common::gbk_to_utf8(text).c_str());
        }
    };
    if (run_memory_) {
        run_memory_->save_list_now();  // the process ends without unwinding
    }
    if (options_.end_process) {
        flush();
        options_.end_process();
        return;
    }
    app::end_process_now(flush);
}

std::string DesktopApp::cookie_write_failure_text(std::string_view path) {
    return "Cookie文件写入失败："_gbk + std::string(path);
}

void DesktopApp::install_tray_icon() {
    if (!tray_available_) {
        return;  // the close box minimises the window instead
    }
    tray_icon_ = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/icons/quorvane.svg")));
    // The tip is the main window's title, at most 127 bytes.
    tray_icon_->setToolTip(main_->windowTitle().left(127));
    tray_icon_->setContextMenu(tray_menu_);
    connect(tray_icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    restore_from_tray();
                }
            });
    tray_icon_->show();
}

// The first time the close box hides the window, the tray icon says where the program went and how it
// comes back, so the user does not think it ended.
void DesktopApp::tell_once_about_tray() {
    if (tray_notices_shown_ > 0 || !tray_icon_) {
        return;
    }
    ++tray_notices_shown_;
    tray_icon_->showMessage(main_->windowTitle(),
                            QStringLiteral("程序仍在运行，窗口已隐藏到系统托盘。单击托盘图标可以打开主窗口，"
                                           "右键点击托盘图标可以退出程序。"),
                            QSystemTrayIcon::Information, 6000);
}

void DesktopApp::restore_from_tray() {
    surface_->show_window(ui::windows::kMain, true);
    surface_->restore_window(ui::windows::kMain);
}

void DesktopApp::wait_ms(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The run directory opened (a name that cannot be used or a folder that cannot be made is said, and the
// program ends) and claimed for this program alone: a second start shows the first one's window and ends.
bool DesktopApp::claim_run_directory() {
    QtSurface& s = *surface_;
    const app::RunDirectory& directory = startup_.open();
    switch (directory.status) {
        case app::RunDirectoryStatus::NotGbk:
            s.message_box("程序的运行目录名称中含有无法使用的字符，请换一个目录："_gbk +
                              common::gbk_path_text(directory.native),
                          "提示"_gbk, ui::MessageIcon::Warning);
            return false;
        case app::RunDirectoryStatus::CannotCreate:
            s.message_box("无法创建程序的运行目录："_gbk + common::gbk_path_text(directory.native),
                          "提示"_gbk, ui::MessageIcon::Warning);
            return false;
        case app::RunDirectoryStatus::Ready:
            break;
    }
    if (!single_instance_->claim(QFile::decodeName(QByteArray::fromStdString(directory.native.string())))) {
        return false;
    }
    connect(single_instance_.get(), &SingleInstance::show_requested, this, &DesktopApp::restore_from_tray,
            Qt::UniqueConnection);
    return true;
}

bool DesktopApp::start() {
    if (!claim_run_directory()) {
        return false;
    }
    QtSurface& s = *surface_;
    s.set_dialog_directory(run_directory_);
    run_memory_ = std::make_unique<RunMemory>(run_directory_, state_.items);
    transport_ = startup_.transport();
    // Called on the network thread at every failed write (the store retries): one log line per session.
    // The surface outlives the transport.
    transport_->cookies().set_write_failure_listener(
        [this, line = cookie_write_failure_text(transport_->cookies().file()) + "\r\n"] {
            if (!cookie_failure_logged_.exchange(true)) {
                ui::OperationLog(*surface_).log_line(line);
            }
        });

    // The splash, its texts and progress.
    s.open_window(ui::windows::kSplash, false);
    s.write_text(ui::splash::kStatus, "正在连接服务器--"_gbk);
    s.process_events();
    s.write_number(m::kHelpPageBrowser, ui::NumberProperty::Height, 440);
    s.write_text(ui::splash::kStatus, "正在加载预定信息--"_gbk);
    s.write_number(ui::splash::kProgress, ui::NumberProperty::Progress, 65);
    s.process_events();
    // The credentials; without them the program ends once the user has seen why.
    const credentials::CredentialOutcome credentials = startup_.load_credentials(state_);
    if (credentials.status != credentials::CredentialStatus::Loaded) {
        s.write_text(ui::splash::kStatus, credentials.message);
        s.message_box(credentials.message, credentials.title);
        return false;
    }
    // The start page's banner, the default save path, the window's size.
    s.write_text(m::kBanner, window::banner_picture(window::NavigationItem::Start),
                 ui::TextProperty::Picture);
    s.write_text(m::kSavePathBox, startup_.default_save_path(state_));
    if (const std::optional<std::string> remembered = run_memory_->remembered_save_path()) {
        use_save_path(*remembered);
    }
    s.write_number(ui::ControlId{ui::windows::kMain, ui::windows::kMain}, ui::NumberProperty::Height, 625);
    s.write_number(m::kPages, ui::NumberProperty::Height, 466);
    s.write_number(ui::splash::kProgress, ui::NumberProperty::Progress, 85);
    // The navigation bar exists since the window was made; the settings.
    window::load_options(s, startup_, state_);
    // The tray icon; the page container without its tab headers.
    install_tray_icon();
    if (auto* pages = qobject_cast<QTabWidget*>(s.find_control(m::kPages))) {
        pages->tabBar()->hide();
    }
    // The splash closes and the main window shows.
    s.write_number(ui::splash::kProgress, ui::NumberProperty::Progress, 100);
    wait_ms(300);
    s.close_window(ui::windows::kSplash);
    // The smallest window at which every control stays usable (the page heights are set above), inside
    // the screen's free area.
    fit_main_window(available_area(*main_));
    s.show_window(ui::windows::kMain, true);
    main_->raise();
    main_->activateWindow();
    focus_current_page();
    restore_list();
    // The trim timer; the process kept on its first processor.
    s.set_timer(ui::windows::kMain, 3000, [] { app::trim_working_set(); });
    if (options_.restrict_processor) {
        app::restrict_to_first_cpu();
    }
    ask_about_unfinished_run();
    return true;
}

void DesktopApp::use_save_path(const std::string& path) {
    surface_->write_text(m::kSavePathBox, path);  // the box's change sets state_.save_path
    state_.save_path = path;
    const generation::PackageLocation location = generation::derive_location(path);
    state_.save_folder = location.save_folder;
    state_.base_name = location.base_name;
}

// The list the program had when it last ran (or was killed), and from now on every change kept.
void DesktopApp::restore_list() {
    const int restored = run_memory_->restore_list();
    if (restored > 0) {
        ui::OperationLog(*surface_).log_line("已恢复上次的宝贝列表："_gbk + std::to_string(restored) +
                                             " 个宝贝\r\n"_gbk);
    }
    if (auto* list = qobject_cast<QTreeView*>(surface_->find_control(m::kItemList)); list && list->model()) {
        run_memory_->watch(*list->model());
    }
}

// A run at the remembered save path that did not finish (the program was killed, or the run stopped): the
// user is asked at once. "是" continues it now, "否" discards its journal; Escape and the close box leave
// it for the next "生成数据包", which asks again.
void DesktopApp::ask_about_unfinished_run() {
    const std::optional<generation::UnfinishedRun> unfinished = generation::find_unfinished_run(
        state_.save_path, generation::PackageLocation{state_.save_folder, state_.base_name});
    if (!unfinished) {
        return;
    }
    switch (surface_->ask_yes_no_or_later(generation::continue_question(*unfinished), "提示"_gbk)) {
        case ui::WindowSurface::Answer::Yes:
            state_.continue_answer = true;
            start_run();
            state_.continue_answer.reset();  // a start that was refused before the question asks again
            break;
        case ui::WindowSurface::Answer::No:
            generation::remove_journal(unfinished->journal_path);
            break;
        case ui::WindowSurface::Answer::Later:
            break;
    }
}

void DesktopApp::fit_main_window(const QRect& available) {
    if (QMainWindow* window = main_window()) {
        settle_main_window_minimum(*window, available);
    }
    place_in(*main_, available, true);
}

void DesktopApp::navigate(int number) {
    const std::optional<window::NavigationItem> item = window::navigation_item(number);
    if (!item) {
        return;
    }
    if (*item != window::NavigationItem::Exit) {
        navigation_bar_->set_current_item(number);
    }
    window::choose_sidebar_item(*surface_, state_.listing_mode, address_state_, *item);
    if (*item != window::NavigationItem::Exit && main_->isVisible()) {
        focus_current_page();
    }
}

browser::WebEngineHost& DesktopApp::web_engine() {
    if (!web_) {
        web_ = std::make_unique<browser::WebEngineHost>(transport_->cookies());
    }
    return *web_;
}

// The login window: made afresh each time, its web view on the login page; it exists only while it is open.
// What the user does there reaches the program through the shared cookies.
void DesktopApp::open_login_window() {
    if (!transport_) {
        return;
    }
    QWidget* window = surface_->ensure_window(ui::windows::kLogin);
    QWidget* placeholder = surface_->find_control(ui::login::kBrowser);
    QPointer<QWebEngineView> view;
    if (window != nullptr && placeholder != nullptr) {
        view = web_engine().show_page_in(*placeholder, settings_.endpoints.login_page);
    }
    surface_->process_events();
    surface_->open_window(ui::windows::kLogin, true);
    delete view.data();  // before its window goes, so no page outlives the login
    surface_->close_window(ui::windows::kLogin);
}

void DesktopApp::add_to_list() {
    if (!transport_) {
        return;
    }
    window::WindowCollectionReporter reporter(*surface_);
    // "跳过已复制过的宝贝": the copy history's offers stay off the list.
    std::optional<listing::SkipList> skip;
    if (state_.options.skip_copied.load()) {
        std::string error;
        skip = history::copied_offers_skip_list(state_.history_database, error);
        if (!error.empty()) {
            reporter.log_line("  复制记录无法读取："_gbk + error + "\r\n");
        }
    }
    listing::add_to_list({reporter, state_.items, *transport_, web_engine().browser(), settings_,
                          state_.listing_mode,
                          window::address_to_collect(*surface_, state_.listing_mode, address_state_),
                          state_.listing_plan, state_.busy, skip ? &*skip : nullptr});
}

void DesktopApp::start_run() {
    if (!transport_) {
        return;
    }
    if (window::start_generation(*surface_, state_, *run_reporter_, *transport_, settings_) ==
            generation::StartResult::Started &&
        state_.run) {
        run_memory_->remember_save_path(state_.save_path);
        run_progress_->setRange(0, std::max(1, state_.run->total()));
        run_progress_->setValue(0);
        run_progress_->setFormat(QStringLiteral("%v / %m"));
        run_progress_->show();
        run_progress_timer_->start();
    }
}

void DesktopApp::update_run_progress() {
    const std::shared_ptr<generation::GenerationRun> run = state_.run;
    if (!run) {
        run_progress_timer_->stop();
        return;
    }
    run_progress_->setValue(std::min(run->processed_count(), run->total()));
    if (run->outcome() == generation::RunOutcome::Stopped) {
        // A stopped run leaves no count behind: the next run starts from nothing.
        run_progress_timer_->stop();
        run_progress_->reset();
        run_progress_->hide();
        return;
    }
    if (run->outcome() != generation::RunOutcome::Running) {
        run_progress_timer_->stop();
        if (run->outcome() == generation::RunOutcome::Written) {
            run_progress_->setValue(run->total());
        }
        // Left in view for a moment, then out of the way.
        QTimer::singleShot(3000, run_progress_, [this, run] {
            if (state_.run == run && run_progress_ != nullptr) {
                run_progress_->hide();
            }
        });
    }
}

void DesktopApp::finish_runs() {
    // The workers of the last run reach the window through the surface and use the transport: both must
    // outlive them. A run still going is stopped; the window keeps serving the surface meanwhile.
    const std::shared_ptr<generation::GenerationRun> run = state_.run;
    if (!run) {
        return;
    }
    run->stop();
    while (run->wait_closed_for(std::chrono::milliseconds(5)) == generation::RunOutcome::Running) {
        if (surface_) {
            surface_->process_events();
        }
    }
}

bool DesktopApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_) {
        switch (event->type()) {
            case QEvent::Close:
                if (main_->property("quorvaneForceClose").toBool()) {
                    return false;
                }
                // The close box never ends the program: the window goes to the tray (or is minimised when
                // the desktop has no tray, so it can always come back).
                event->ignore();
                if (tray_available_) {
                    main_->hide();
                    tell_once_about_tray();
                } else {
                    main_->showMinimized();
                }
                return true;
            case QEvent::ActivationChange:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                if (navigation_bar_ != nullptr) {
                    navigation_bar_->update();
                }
                break;
            default:
                break;
        }
        return false;
    }
    if (watched == address_box_ && address_box_ != nullptr) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            window::address_box_touched(address_state_);
        } else if (event->type() == QEvent::FocusOut) {
            window::address_box_focus_lost(*surface_, state_.listing_mode, address_state_);
        }
    }
    return false;
}

}  // namespace quorvane::gui
