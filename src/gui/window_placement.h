// Where the program's windows go on a screen. Every window is placed inside the screen's available area
// (what panels, docks and taskbars leave free), so no title bar is off screen and no last line is under a
// taskbar, whatever the screen's size or the scale factor.
//
// The rectangle functions are pure (frame rectangles in global coordinates); the widget functions measure
// the window's frame and its screen and move (and if needed shrink) the window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quorvane::gui {

// The frame moved into `available`; a frame larger than the area is shrunk to it. Its top-left corner
// stays inside the area in every case, so the title bar can always be reached.
QRect fit_inside(const QRect& available, const QRect& frame);
// A frame of this size centred in the area, then fitted into it.
QRect centered_in(const QRect& available, QSize frame);
// A frame of this size at the area's bottom-right corner, `margin` pixels from its edges, fitted into it.
QRect bottom_right_in(const QRect& available, QSize frame, int margin);

// The available area of the screen that shows (or will show) the window: its own screen, else the
// screen under the mouse, else the primary screen. Empty when there is no screen at all.
QRect available_area(const QWidget& window);

// Raises the window's minimum size to what its layout needs, so no control is cut off at the smallest size.
void settle_minimum_size(QWidget& window);
// The same with `extra` added to what the layout asks for (what its scroll areas hide), but never larger
// than the area minus the window's frame: on a small screen (or a large scale factor) the window can still
// be made to fit, and its scroll areas show the rest.
void settle_minimum_size(QWidget& window, const QRect& available, QSize extra = {});

// Centres the top-level window in its screen's available area; a window larger than the area is made
// smaller (never below its minimum size) and put at the area's top-left corner.
void place_centered(QWidget& window);
// Puts the top-level window at the bottom-right corner of its screen's available area.
void place_bottom_right(QWidget& window, int margin);
// Places the window inside the given area (the same rules as place_centered when `centered`, else as
// place_bottom_right with `margin`). For tests, which cannot reserve a strip of a virtual screen.
void place_in(QWidget& window, const QRect& available, bool centered, int margin = 0);

}  // namespace quorvane::gui
