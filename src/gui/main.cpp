// quorvane: the desktop program.
//   quorvane [--home DIR]
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "gui/browser/chromium_environment.h"
#include "gui/desktop_app.h"

int main(int argc, char** argv) {
    quorvane::gui::browser::prepare_chromium_environment();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvaneTessaly"));
    QApplication::setQuitOnLastWindowClosed(false);  // the window hides in the tray

    quorvane::gui::DesktopOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
            options.home = std::string(argv[++i]);  // a path in the file system's own bytes
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: quorvane [--home DIR]\n");
            return 0;
        }
    }
    quorvane::gui::DesktopApp desktop(std::move(options));
    if (!desktop.start()) {
        return 0;  // the failure has been shown
    }
    return QApplication::exec();
}
