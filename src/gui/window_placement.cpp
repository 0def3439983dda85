#include "gui/window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace quorvane::gui {

namespace {

// The frame's extra size around the client area. Before a window is first shown the window manager has
// not told its frame yet; the title bar is then estimated from the style, so a new window is not placed
// with its title bar above the area.
QSize frame_margins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    if (frame.size() != client.size()) {
        return frame.size() - client.size();
    }
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint) ||
        (window.windowFlags() & Qt::WindowType_Mask) == Qt::SplashScreen) {
        return {};
    }
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {8, title + 8};
}

}  // namespace

QRect fit_inside(const QRect& available, const QRect& frame) {
    if (available.isEmpty()) {
        return frame;
    }
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    const int x = std::clamp(frame.x(), available.left(), available.left() + available.width() - width);
    const int y = std::clamp(frame.y(), available.top(), available.top() + available.height() - height);
    return {x, y, width, height};
}

QRect centered_in(const QRect& available, QSize frame) {
    const QPoint top_left = available.center() - QPoint(frame.width() / 2, frame.height() / 2) + QPoint(1, 1);
    return fit_inside(available, QRect(top_left, frame));
}

QRect bottom_right_in(const QRect& available, QSize frame, int margin) {
    const QPoint top_left(available.left() + available.width() - frame.width() - margin,
                          available.top() + available.height() - frame.height() - margin);
    return fit_inside(available, QRect(top_left, frame));
}

QRect available_area(const QWidget& window) {
    QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::screenAt(QCursor::pos());
    }
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void settle_minimum_size(QWidget& window) {
    window.ensurePolished();
    window.setMinimumSize(window.minimumSize().expandedTo(window.minimumSizeHint()));
}

void settle_minimum_size(QWidget& window, const QRect& available, QSize extra) {
    window.ensurePolished();
    QSize needed = window.minimumSize().expandedTo(window.minimumSizeHint() + extra.expandedTo(QSize(0, 0)));
    if (!available.isEmpty()) {
        needed = needed.boundedTo(available.size() - frame_margins(window));
    }
    window.setMinimumSize(needed);
}

void place_in(QWidget& window, const QRect& available, bool centered, int margin) {
    if (available.isEmpty()) {
        return;
    }
    const QSize margins = frame_margins(window);
    QSize frame = window.size() + margins;
    if (frame.width() > available.width() || frame.height() > available.height()) {
        // Too large for the area: as large as the area allows, but never below the minimum size.
        const QSize client =
            (available.size() - margins).boundedTo(window.size()).expandedTo(window.minimumSize());
        window.resize(client);
        frame = window.size() + margins;
    }
    const QRect placed = centered ? centered_in(available, frame) : bottom_right_in(available, frame, margin);
    // move() places the frame's top-left corner.
    window.move(placed.topLeft());
}

void place_centered(QWidget& window) {
    place_in(window, available_area(window), true);
}

void place_bottom_right(QWidget& window, int margin) {
    place_in(window, available_area(window), false, margin);
}

}  // namespace quorvane::gui
