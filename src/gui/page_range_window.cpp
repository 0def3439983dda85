/*
 * Sets up the page-range window: its count label shows the total page count, and its message label
 * keeps its space while hidden. Either step is skipped when its label is not found.
 */
#include "gui/page_range_window.h"

#include <QLabel>
#include <QWidget>

#include "gui/qt_text.h"
#include "ui/control_names.h"

namespace quorvane::gui {

void prepare_page_range_window(QWidget& window, int total_pages) {
    if (auto* count = window.findChild<QLabel*>(QString::fromLatin1(kPageCountLabel))) {
        count->setText(QStringLiteral("总页码数是 %1 页。").arg(total_pages));
    }
    if (auto* message = window.findChild<QLabel*>(from_name(ui::page_range::kMessage.control))) {
        QSizePolicy policy = message->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        message->setSizePolicy(policy);
    }
}

}  // namespace quorvane::gui
