// The operation log: the append-only multi-line log box (kLogBox) on the log page "操作记录".
#pragma once

#include <string_view>

#include "ui/window_surface.h"

namespace quorvane::ui {

class OperationLog {
  public:
    explicit OperationLog(WindowSurface& surface) : surface_(surface) {}

    // Appends the current date-time text followed by `text`. Callers end `text` with "\r\n".
    void log_line(std::string_view text);

    // Appends `text` as it is (callers that build the date-time piece themselves).
    void append(std::string_view text);

  private:
    WindowSurface& surface_;
};

}  // namespace quorvane::ui
