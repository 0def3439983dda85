#include "gui/page_layout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMainWindow>
#include <QScrollArea>
#include <QTabWidget>

namespace quorvane::gui {

namespace {

// Lays two parts of a bar out side by side while the bar is wide enough for both, else one above the
// other.
class RowWrapper : public QObject {
  public:
    RowWrapper(QWidget& bar, QBoxLayout& layout, QLayout& first, QLayout& second)
        : QObject(&bar), layout_(layout), first_(first), second_(second) {
        bar.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const QMargins margins = layout_.contentsMargins();
            const int one_row = first_.minimumSize().width() + second_.minimumSize().width() +
                                layout_.spacing() + margins.left() + margins.right();
            const auto direction = static_cast<QWidget*>(watched)->width() >= one_row
                                       ? QBoxLayout::LeftToRight
                                       : QBoxLayout::TopToBottom;
            if (layout_.direction() != direction) {
                layout_.setDirection(direction);
            }
        }
        return false;
    }

  private:
    QBoxLayout& layout_;
    QLayout& first_;
    QLayout& second_;
};

void wrap_when_narrow(QWidget& bar, QBoxLayout& layout, QLayout& first, QLayout& second) {
    new RowWrapper(bar, layout, first, second);
}

}  // namespace

void make_pages_scrollable(QMainWindow& main_window, QTabWidget& pages, QWidget& collect_page,
                           QHBoxLayout& button_row) {
    QMainWindow* window = &main_window;
    if (collect_page.layout() == nullptr) {
        return;
    }
    QWidget* content = window->takeCentralWidget();
    auto* holder = new QWidget(window);
    holder->setObjectName(QStringLiteral("centralHolder"));
    auto* holder_layout = new QVBoxLayout(holder);
    const QMargins margins = content->layout()->contentsMargins();
    holder_layout->setContentsMargins(0, 0, 0, 0);
    holder_layout->setSpacing(0);
    auto* scroll = new QScrollArea(holder);
    scroll->setObjectName(QString::fromLatin1(kPageScrollArea));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    holder_layout->addWidget(scroll, 1);

    // The row's list part (count, 删除 .. 导出列表) and run part (生成数据包, 暂停, 停止, the result button)
    // side by side, or one above the other when the window is narrower than both.
    auto* generation_bar = new QWidget(holder);
    generation_bar->setObjectName(QString::fromLatin1(kGenerationBar));
    collect_page.layout()->removeItem(&button_row);
    auto* bar_layout = new QBoxLayout(QBoxLayout::LeftToRight, generation_bar);
    bar_layout->setContentsMargins(margins.left(), 4, margins.right(), margins.bottom());
    auto* list_part = new QHBoxLayout;
    auto* run_part = new QHBoxLayout;
    QHBoxLayout* part = list_part;
    while (QLayoutItem* item = button_row.takeAt(0)) {
        part->addItem(item);
        if (item->spacerItem() != nullptr) {
            part = run_part;  // the spacer ends the list part
        }
    }
    delete &button_row;  // emptied; its items belong to the parts now
    bar_layout->addLayout(list_part);
    bar_layout->addLayout(run_part);
    for (QHBoxLayout* row : {list_part, run_part}) {
        for (int i = 0; i < row->count(); ++i) {
            if (QWidget* widget = row->itemAt(i)->widget()) {
                widget->setParent(generation_bar);
                widget->show();
            }
        }
    }
    wrap_when_narrow(*generation_bar, *bar_layout, *list_part, *run_part);
    holder_layout->addWidget(generation_bar);
    window->setCentralWidget(holder);

    const int collect_index = pages.indexOf(&collect_page);
    generation_bar->setVisible(pages.currentIndex() == collect_index);
    QObject::connect(
        &pages, &QTabWidget::currentChanged, generation_bar,
        [generation_bar, collect_index](int index) { generation_bar->setVisible(index == collect_index); });
}

}  // namespace quorvane::gui
