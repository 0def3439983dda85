#include "window/window_reporter.h"

#include <string>

#include "common/gbk_literal.h"
#include "listing/page_range.h"
#include "ui/operation_log.h"
#include "window/page_range_window.h"

namespace quorvane::window {

using namespace common::literals;

void WindowCollectionReporter::log_line(std::string_view text) {
    ui::OperationLog(surface_).log_line(text);
}

void WindowCollectionReporter::rows_added(int) {
    // The counter beside the list follows the list itself (the desktop's list model).
}

void WindowCollectionReporter::add_button_enabled(bool enabled) {
    surface_.write_flag(ui::main_window::kAddButton, ui::FlagProperty::Disabled, !enabled);
}

bool WindowCollectionReporter::ask_page_range(listing::ListingPlan& plan) {
    if (prompt_page_range(surface_, plan)) {
        return true;
    }
    // "取消", Escape or the close box: the collection ends before any page is read.
    log_line("已取消：未读取宝贝列表\r\n"_gbk);
    return false;
}

void WindowCollectionReporter::keep_responsive() {
    surface_.process_events();
}

void WindowCollectionReporter::pause(int milliseconds) {
    surface_.process_events_for(milliseconds);
}

}  // namespace quorvane::window
