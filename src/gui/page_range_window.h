// The page-range window's set-up when it is made: the total page count that it asks about, shown in its
// own line, and a message line that keeps its room while hidden, so the input boxes stay where they are
// when a rejection shows.
#pragma once

class QWidget;

namespace quorvane::gui {

// The object name of the page count's label.
inline constexpr char kPageCountLabel[] = "pageCountLabel";

void prepare_page_range_window(QWidget& window, int total_pages);

}  // namespace quorvane::gui
