// The navigation bar of the main window's header: seven items, each an icon with its caption ("开始页面",
// "单个采集", "列表采集", "店铺采集", "下载配置", "使用帮助", "退出系统"), a separator after the fifth, a
// highlight under the mouse and a tooltip per item. A click reports the item number, 1 to 7.
//
// The bar is in the window's focus chain (reached with Tab, not taken by a mouse click): while it has the
// focus one item carries a focus mark, the arrow keys (and Home, End) move the mark, and Enter, Return or
// Space choose the marked item as a click would. Tab entering the bar marks the current item.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <vector>

namespace quorvane::gui {

class NavigationBar : public QWidget {
    Q_OBJECT

  public:
    explicit NavigationBar(QWidget* parent = nullptr);

    int item_count() const { return static_cast<int>(items_.size()); }
    QString caption(int item) const;
    // The item's area in the bar's coordinates (item 1 to 7).
    QRect item_rect(int item) const;
    // The item under the mouse, 0 when none.
    int hovered_item() const { return hovered_; }
    // The item shown as chosen (the last item 1 to 6 clicked).
    int current_item() const { return current_; }
    void set_current_item(int item);
    QSize sizeHint() const override;
    // Every item in full.
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The item with the keyboard's focus mark (shown while the bar has the focus).
    int focused_item() const { return focused_; }

  Q_SIGNALS:
    void item_clicked(int item);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Item {
        QString caption;
        QString tooltip;
        QIcon icon;
    };
    int item_at(const QPoint& position) const;

    std::vector<Item> items_;
    int hovered_ = 0;
    int current_ = 1;
    int focused_ = 1;
};

}  // namespace quorvane::gui
