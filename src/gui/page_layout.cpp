#include "gui/page_layout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMainWindow>
#include <QScrollArea>
#include <QTabWidget>

#include "gui/window_placement.h"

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

// Keeps the scroll area's content as large as the viewport, but never below the content's minimum size.
// (QScrollArea's own resizing asks a height-for-width layout for its preferred height, which would make the
// pages scroll in a window that holds them.)
class ContentFitter : public QObject {
  public:
    explicit ContentFitter(QScrollArea& scroll) : QObject(&scroll), scroll_(scroll) {
        scroll.viewport()->installEventFilter(this);
        scroll.widget()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            QWidget* content = scroll_.widget();
            const QSize fitted = scroll_.viewport()->size().expandedTo(content->minimumSizeHint());
            if (content->size() != fitted) {
                content->resize(fitted);
            }
        }
        return false;
    }

  private:
    QScrollArea& scroll_;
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
    // The bar lines up with the page's controls above it (inside the page container's frame).
    constexpr int kPageFrame = 2;
    const QMargins margins =
        collect_page.layout()->contentsMargins() + QMargins(kPageFrame, 0, kPageFrame, 0);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    holder_layout->setSpacing(0);
    auto* scroll = new QScrollArea(holder);
    scroll->setObjectName(QString::fromLatin1(kPageScrollArea));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    new ContentFitter(*scroll);
    holder_layout->addWidget(scroll, 1);

    // The row's list part (count, 删除 .. 导出列表) and run part (生成数据包, 暂停, 停止, the result button)
    // side by side, or one above the other when the window is narrower than both.
    auto* generation_bar = new QWidget(holder);
    generation_bar->setObjectName(QString::fromLatin1(kGenerationBar));
    collect_page.layout()->removeItem(&button_row);
    auto* bar_layout = new QBoxLayout(QBoxLayout::LeftToRight, generation_bar);
    bar_layout->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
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

void settle_main_window_minimum(QMainWindow& window, const QRect& available) {
    // What the window needs with the pages in full (the scroll area as large as its content) and the button
    // bar in view, so a screen that holds them gets a window that never scrolls; the scroll area and the
    // bar are then set back.
    auto* scroll = window.findChild<QScrollArea*>(QString::fromLatin1(kPageScrollArea));
    QWidget* bar = window.findChild<QWidget*>(QString::fromLatin1(kGenerationBar));
    if (scroll == nullptr || scroll->widget() == nullptr || bar == nullptr) {
        settle_minimum_size(window, available);
        return;
    }
    const bool bar_hidden = bar->isHidden();
    const auto measure = [&] {
        for (QLayout* layout : {window.layout(), window.centralWidget()->layout()}) {
            if (layout != nullptr) {
                layout->invalidate();
            }
        }
        return window.minimumSizeHint();
    };
    scroll->setMinimumSize(scroll->widget()->minimumSizeHint());
    bar->setHidden(false);
    const QSize full = measure();
    scroll->setMinimumSize(0, 0);
    bar->setHidden(bar_hidden);
    settle_minimum_size(window, available, full - measure());
}

}  // namespace quorvane::gui
