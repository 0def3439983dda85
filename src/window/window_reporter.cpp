#include "window/window_reporter.h"

#include <string>

#include "ui/operation_log.h"
#include "window/page_range_window.h"
#include "window/row_count.h"

namespace quorvane::window {

void WindowCollectionReporter::log_line(std::string_view text) {
    ui::OperationLog(surface_).log_line(text);
}

void WindowCollectionReporter::rows_added(int row_count) {
    show_row_count(surface_, row_count);
}

void WindowCollectionReporter::add_button_enabled(bool enabled) {
    surface_.write_flag(ui::main_window::kAddButton, ui::FlagProperty::Disabled, !enabled);
}

bool WindowCollectionReporter::ask_page_range(listing::ListingPlan& plan) {
    return prompt_page_range(surface_, plan);
}

void WindowCollectionReporter::keep_responsive() {
    surface_.process_events();
}

void WindowCollectionReporter::pause(int milliseconds) {
    surface_.process_events_for(milliseconds);
}

}  // namespace quorvane::window
