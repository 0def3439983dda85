/*
 * Writes to the main window's log box through the surface, with or without a leading current-time
 * text.
 */
#include "ui/operation_log.h"

#include "common/stamps.h"

namespace quorvane::ui {

void OperationLog::log_line(std::string_view text) {
    std::string line = common::log_time_now();
    line.append(text);
    surface_.append_text(main_window::kLogBox, line);
}

void OperationLog::append(std::string_view text) {
    surface_.append_text(main_window::kLogBox, text);
}

}  // namespace quorvane::ui
