// The main of every GUI test program: a QApplication on the offscreen platform (unless the environment
// chooses another) with the web engine's environment, then the GoogleTest cases.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include "gui/browser/chromium_environment.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    quorvane::gui::browser::prepare_chromium_environment();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
