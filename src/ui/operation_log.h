// The operation log: the append-only multi-line log box (kLogBox, 编辑框2) on the log page "操作记录".
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "ui/window_surface.h"

namespace quorvane::ui {

// The date-time text that starts every log line: "%d年%d月%d日", then "%d时%d分%d秒" when the second is not
// 0, "%d时%d分" when only the second is 0, "%d时" when minute and second are 0 and the hour is not, and
// nothing when all three are 0. Decimal numbers without leading zeros. GBK.
std::string log_time_text(const std::tm& local_time);

// The date-time text of the current local time.
std::string log_time_now();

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
