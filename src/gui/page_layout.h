// The main window's pages on a screen too small for them (a large scale factor on a small screen): the
// header, banner and pages go into a frameless scroll area, which scrolls only when the window is smaller
// than they need, and the list's button row with "生成数据包" moves below it, so it is always in view while
// the collection page shows. The row's list part and run part stand side by side, or one above the other
// when the window is narrower than both.
#pragma once

class QHBoxLayout;
class QRect;
class QMainWindow;
class QTabWidget;
class QWidget;

namespace quorvane::gui {

// Object names of the scroll area around the pages and of the bar below it.
inline constexpr char kPageScrollArea[] = "pageScrollArea";
inline constexpr char kGenerationBar[] = "generationBar";

// `button_row` is the collection page's row of list and run buttons, split into its two parts at its
// spacer.
void make_pages_scrollable(QMainWindow& main_window, QTabWidget& pages, QWidget& collect_page,
                           QHBoxLayout& button_row);
// The main window's minimum size: what it needs with its pages in full, but never more than the available
// area (less the window's frame); below that the pages scroll.
void settle_main_window_minimum(QMainWindow& window, const QRect& available);

}  // namespace quorvane::gui
