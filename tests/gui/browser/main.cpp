// The GUI browser tests' main: the Chromium environment and the QApplication, then every test.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/browser/chromium_environment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    quorvane::gui::browser::prepare_chromium_environment();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
