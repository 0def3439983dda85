// quorvane-screenshots: pictures of the desktop program for the documentation. Starts the program on a
// run directory whose options point at a running quorvane-sim, shows its pages and windows one after the
// other and saves each as a PNG file. Run by scripts/take-screenshots.sh under a virtual X display.
//   quorvane-screenshots --home DIR --shop ADDRESS OUT_DIR
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/encoding.h"
#include "gui/browser/chromium_environment.h"
#include "gui/desktop_app.h"
#include "gui/qt_surface.h"
#include "ui/control_names.h"

namespace {

using namespace quorvane;

void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget* widget, const QString& directory, const char* name) {
    if (widget == nullptr) {
        std::fprintf(stderr, "quorvane-screenshots: no window for %s\n", name);
        return false;
    }
    widget->show();
    widget->raise();
    settle(400);
    const QString path = QDir(directory).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "quorvane-screenshots: cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string home;
    std::string shop;
    QString out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
            home = argv[++i];
        } else if (std::strcmp(argv[i], "--shop") == 0 && i + 1 < argc) {
            shop = argv[++i];
        } else {
            out = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (home.empty() || shop.empty() || out.isEmpty()) {
        std::fprintf(stderr, "Usage: quorvane-screenshots --home DIR --shop ADDRESS OUT_DIR\n");
        return 2;
    }
    gui::browser::prepare_chromium_environment();
    QApplication application(argc, argv);
    QDir().mkpath(out);

    gui::DesktopOptions options;
    options.home = home;
    options.restrict_processor = false;
    options.tray = false;
    options.end_process = [] {};
    gui::DesktopApp desktop(std::move(options));
    if (!desktop.start()) {
        return 1;
    }
    gui::QtSurface& surface = desktop.surface();
    QWidget* main = desktop.main_window();
    bool ok = true;

    desktop.navigate(1);
    ok &= save(main, out, "page-start");

    desktop.navigate(4);
    surface.write_text(ui::main_window::kAddressBox, shop);
    surface.click(ui::main_window::kAddButton);
    ok &= save(main, out, "page-shop");

    desktop.navigate(5);
    ok &= save(main, out, "page-settings");
    desktop.navigate(6);
    ok &= save(main, out, "page-help");

    QWidget* splash = surface.ensure_window(ui::windows::kSplash);
    ok &= save(splash, out, "splash");
    if (splash != nullptr) {
        splash->hide();
    }

    // A shop of 45 list pages, and a range the window refuses (its message line shown).
    desktop.state().listing_plan.last_page = 45;
    QWidget* range = surface.ensure_window(ui::windows::kPageRange);
    surface.write_text(ui::page_range::kFirstPageBox, "1");
    surface.write_text(ui::page_range::kLastPageBox, "40");
    surface.click(ui::page_range::kConfirmButton);
    ok &= save(range, out, "page-range");
    if (range != nullptr) {
        range->hide();
    }

    QWidget* completion = surface.ensure_window(ui::windows::kCompletion);
    surface.write_text(ui::completion::kSuccessLabel, common::utf8_to_gbk("成功下载： 20"));
    surface.write_text(ui::completion::kFailureLabel, common::utf8_to_gbk("下载失败： 0"));
    surface.write_text(ui::completion::kTotalLabel, common::utf8_to_gbk("下载总数： 20"));
    // The check that runs by itself after the run found two problems.
    surface.write_text(ui::completion::kCheckLine, common::utf8_to_gbk("检查发现 2 个问题"));
    surface.write_flag(ui::completion::kCheckLine, ui::FlagProperty::Visible, true);
    ok &= save(completion, out, "completion");
    return ok ? 0 : 1;
}
