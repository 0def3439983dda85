/*
 * Draws the top navigation strip and turns mouse and keyboard input into item_clicked(n), where n
 * runs from 1 to item_count(). Every item's place comes from item_rect alone, which painting, hit
 * testing and tooltips all share. hovered_, current_ and focused_ hold the item under the mouse,
 * the current page and the item carrying the keyboard mark. The bar never changes current_ on a
 * click; only set_current_item assigns it.
 */
#include "gui/navigation_bar.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace quorvane::gui {

namespace {

// Items are 84 pixels apart and drawn 80 wide, leaving a 4-pixel gap that item_at reports as 0.
constexpr int kItemWidth = 84;
constexpr int kLeftMargin = 150;  // the program's name sits left of the items
constexpr int kSeparatorGap = 14;
// Items after the fifth are shifted right by kSeparatorGap to make room for the separator line.
constexpr int kSeparatorAfter = 5;

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // In the Tab chain, but a click leaves the focus where it was (the address box keeps its text).
    setFocusPolicy(Qt::TabFocus);
    items_ = {
        {QStringLiteral("开始页面"), QStringLiteral("开始页面：使用说明和最新消息"),
         QIcon(QStringLiteral(":/icons/nav_start.svg"))},
        {QStringLiteral("单个采集"), QStringLiteral("单个采集：输入一个宝贝的地址，把它加入列表"),
         QIcon(QStringLiteral(":/icons/nav_single.svg"))},
        {QStringLiteral("列表采集"), QStringLiteral("列表采集：输入店铺中一个分类的地址，采集该分类的宝贝"),
         QIcon(QStringLiteral(":/icons/nav_list.svg"))},
        {QStringLiteral("店铺采集"), QStringLiteral("店铺采集：输入店铺首页地址，采集整个店铺的宝贝"),
         QIcon(QStringLiteral(":/icons/nav_shop.svg"))},
        {QStringLiteral("下载配置"), QStringLiteral("下载配置：图片、超链接和数据包格式的设置"),
         QIcon(QStringLiteral(":/icons/nav_settings.svg"))},
        {QStringLiteral("使用帮助"), QStringLiteral("使用帮助：详细的使用说明"),
         QIcon(QStringLiteral(":/icons/nav_help.svg"))},
        {QStringLiteral("退出系统"), QStringLiteral("退出系统"),
         QIcon(QStringLiteral(":/icons/nav_exit.svg"))},
    };
}

QString NavigationBar::caption(int item) const {
    return item >= 1 && item <= item_count() ? items_[static_cast<std::size_t>(item - 1)].caption : QString();
}

// Item n starts at 150 + (n-1)*84, plus 14 past item 5: item 6 starts at 150 + 420 + 14 = 584.
// Each item spans 80 pixels, with 4-pixel margins at top and bottom.
QRect NavigationBar::item_rect(int item) const {
    int x = kLeftMargin + (item - 1) * kItemWidth;
    if (item > kSeparatorAfter) {
        x += kSeparatorGap;
    }
    return QRect(x, 4, kItemWidth - 4, height() - 8);
}

int NavigationBar::item_at(const QPoint& position) const {
    // Returns the first item whose rectangle holds the point, or 0 for the name area, the gaps
    // between items and the margins around them.
    for (int item = 1; item <= item_count(); ++item) {
        if (item_rect(item).contains(position)) {
            return item;
        }
    }
    return 0;
}

void NavigationBar::set_current_item(int item) {
    // An item outside 1..item_count()-1 leaves the current item and the painting as they are.
    if (item >= 1 && item < item_count()) {
        current_ = item;
        update();
    }
}

QSize NavigationBar::sizeHint() const {
    // With seven items, the width is 150 + 7*84 + 14 + 8 = 760, covering the name, the items, the
    // separator gap and a right margin.
    return QSize(kLeftMargin + item_count() * kItemWidth + kSeparatorGap + 8, 76);
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0xff, 0x8a, 0x3d));
    background.setColorAt(1, QColor(0xd9, 0x48, 0x0f));
    painter.fillRect(rect(), background);

    // The program's name at the left.
    QFont name_font = font();
    name_font.setPointSizeF(name_font.pointSizeF() * 1.5);
    name_font.setBold(true);
    painter.setFont(name_font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(14, 0, kLeftMargin - 20, height() - 18), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Quorvane"));
    QFont small_font = font();
    small_font.setPointSizeF(small_font.pointSizeF() * 0.9);
    painter.setFont(small_font);
    painter.setPen(QColor(255, 235, 220));
    painter.drawText(QRect(14, height() - 30, kLeftMargin - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tessaly V2.16"));

    const bool active = window()->isActiveWindow();
    for (int item = 1; item <= item_count(); ++item) {
        const QRect area = item_rect(item);
        if (item == hovered_ || item == current_) {
            QPainterPath path;
            path.addRoundedRect(area, 6, 6);
            // The hovered item is lit most; the current item is lit more while the window is
            // active than when it is not.
            painter.fillPath(path, QColor(255, 255, 255, item == hovered_ ? 70 : (active ? 45 : 30)));
        }
        const Item& entry = items_[static_cast<std::size_t>(item - 1)];
        const int icon_size = 32;
        const QRect icon_area(area.center().x() - icon_size / 2, area.top() + 6, icon_size, icon_size);
        entry.icon.paint(&painter, icon_area);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(
            QRect(area.left(), icon_area.bottom() + 2, area.width(), area.bottom() - icon_area.bottom()),
            Qt::AlignHCenter | Qt::AlignTop, entry.caption);
    }
    // The mark follows focused_, which the arrow keys move independently of the current page.
    if (hasFocus()) {
        // The focus mark: a dashed outline inside the marked item.
        QPen pen(Qt::white, 1.5, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(item_rect(focused_)).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
    // The separator after the fifth item.
    const int separator_x = item_rect(kSeparatorAfter).right() + (kSeparatorGap + 4) / 2;
    painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
    painter.drawLine(separator_x, 12, separator_x, height() - 12);
}

void NavigationBar::mouseMoveEvent(QMouseEvent* event) {
    const int item = item_at(event->position().toPoint());
    // Repaints only when the item under the mouse changes, not on every move.
    if (item != hovered_) {
        hovered_ = item;
        update();
    }
}

void NavigationBar::mousePressEvent(QMouseEvent* event) {
    // Only the left button clicks an item; a press on a gap or on the name area emits nothing.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int item = item_at(event->position().toPoint());
    if (item != 0) {
        Q_EMIT item_clicked(item);
    }
}

void NavigationBar::leaveEvent(QEvent*) {
    if (hovered_ != 0) {
        hovered_ = 0;
        update();
    }
}

void NavigationBar::keyPressEvent(QKeyEvent* event) {
    const int count = item_count();
    int next = focused_;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // Arrow keys wrap: left or up on item 1 goes to the last item, and right or down on
            // the last goes to 1.
            next = focused_ > 1 ? focused_ - 1 : count;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            next = focused_ < count ? focused_ + 1 : 1;
            break;
        case Qt::Key_Home:
            next = 1;
            break;
        case Qt::Key_End:
            next = count;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Enter, Return and Space act as a click on the marked item, through the same signal
            // as the mouse.
            event->accept();
            Q_EMIT item_clicked(focused_);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
    if (next != focused_) {
        focused_ = next;
        update();
    }
}

void NavigationBar::focusInEvent(QFocusEvent* event) {
    // Only Tab and Backtab move the mark to the current page; focus gained any other way keeps the
    // item marked before.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        focused_ = current_;
    }
    // Repaint so the focus mark appears; focusOutEvent repaints to remove it.
    update();
    QWidget::focusInEvent(event);
}

void NavigationBar::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

bool NavigationBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int item = item_at(help->pos());
        if (item != 0) {
            // Passing the item's rectangle hides the tooltip once the mouse leaves that item.
            QToolTip::showText(help->globalPos(), items_[static_cast<std::size_t>(item - 1)].tooltip, this,
                               item_rect(item));
        } else {
            QToolTip::hideText();
            // Over no item, the tooltip is hidden, and the event is still reported as handled.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quorvane::gui
