// A desktop program started for a test against the sandbox marketplace, in a fresh run directory, with a
// tray (unless the test says otherwise), no processor restriction and an exit that is recorded instead of
// ending the test program.
#pragma once

#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "gui/desktop_app.h"
#include "gui/qt_surface.h"
#include "modal_answerer.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace quorvane::gui_test {

class DesktopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { sim_ = std::make_unique<testing::SimProcess>(); }
    static void TearDownTestSuite() { sim_.reset(); }

    // Writes options.ini pointing at the sim (the suite's unless another is given), followed by `extra`
    // lines.
    void write_options(const std::string& extra = {}, const testing::SimProcess* sim = nullptr) {
        std::filesystem::create_directories(home_.path() / "options");
        std::ofstream(home_.path() / "options" / "options.ini")
            << (sim != nullptr ? sim : sim_.get())->endpoints_section() << extra;
    }

    std::unique_ptr<gui::DesktopApp> make_app(bool tray = true) {
        gui::DesktopOptions options;
        options.home = home_.str();
        options.restrict_processor = false;
        options.tray = tray;
        options.end_process = [this] { ++exits_; };
        auto app = std::make_unique<gui::DesktopApp>(std::move(options));
        app->surface().set_shell_opener([this](const QUrl& url) {
            opened_.push_back(url);
            return opener_works_;
        });
        return app;
    }

    // A started program (options written first when the test has not written them).
    std::unique_ptr<gui::DesktopApp> start_app(bool tray = true) {
        if (!std::filesystem::exists(home_.path() / "options" / "options.ini")) {
            write_options();
        }
        auto app = make_app(tray);
        EXPECT_TRUE(app->start());
        return app;
    }

    static std::unique_ptr<testing::SimProcess> sim_;
    testing::TempDir home_;
    ModalAnswerer answerer_;
    int exits_ = 0;
    std::vector<QUrl> opened_;
    bool opener_works_ = true;  // what the recorded opener answers: a program took the address
};

}  // namespace quorvane::gui_test
