// What the per-offer stages (description pictures, main pictures) need of their worker: the window
// surface for log lines and the option check boxes, the picture download, the stop flag of the run, the
// package folder and format, and the worker, row and total numbers that the log lines carry.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "settings/options.h"
#include "ui/control_names.h"
#include "ui/window_surface.h"

namespace quorvane::generation {

struct StageContext {
    ui::WindowSurface* surface = nullptr;
    // GET of a picture address: the body bytes, empty when no response arrived.
    std::function<std::string(const std::string& address)> read_web_file;
    // True once the run has been stopped; from then on the stages log nothing and write no file.
    std::function<bool()> stopped;
    // Carries out a file write as one step with the run's stop check (GenerationRun::write_unless_stopped);
    // empty: the write is checked against `stopped` only.
    std::function<bool(const std::function<bool()>& write)> write_unless_stopped;
    std::string package_folder;  // GBK path, no trailing "/"
    settings::PackageFormat format = settings::PackageFormat::TaobaoAssistant5;
    int picture_failure_mode = 1;  // 1 keep the address, 2 delete it, 3 download again then delete
    int worker = 0;
    int row = 0;
    int total = 0;

    bool is_stopped() const { return stopped && stopped(); }
    // Appends the log's date-time text and `text` to the operation log, unless the run was stopped.
    void log(std::string_view text) const;
    // The Checked flag of a check box, read now; false once the run was stopped.
    bool checked(ui::ControlId box) const;
    // Writes a file unless the run was stopped; false when nothing was written.
    bool write_file(const std::string& path, std::string_view bytes) const;
    // Creates a folder (and its parents) unless the run was stopped; false when it does not exist after.
    bool make_directories(const std::string& path) const;

  private:
    bool unless_stopped(const std::function<bool()>& effect) const;
};

}  // namespace quorvane::generation
