/*
 * Paints a panel's SVG picture through an event filter that the panel owns. On each paint event
 * the resource named by the panel's picture property is rendered into an offscreen image at the
 * panel's height and device pixel ratio, drawn at the left, and its right-most column is stretched
 * over any width left.
 */
#include "gui/picture_painter.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "gui/widget_adapter.h"

namespace quorvane::gui {

void PicturePainter::install(QWidget& panel) {
    panel.installEventFilter(new PicturePainter(&panel));
}

bool PicturePainter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    const QString name = widget->property(kPictureProperty).toString();
    if (name.isEmpty() || widget->height() <= 0) {
        return false;
    }
    QSvgRenderer renderer(QStringLiteral(":/images/") + name + QStringLiteral(".svg"));
    const QSizeF natural = renderer.viewBoxF().size();
    // A resource that does not load or has an empty view box leaves the panel unpainted.
    if (!renderer.isValid() || natural.isEmpty()) {
        return false;
    }
    // The picture at the panel's height, its width in proportion.
    const int height = widget->height();
    // A 200 by 50 view box on a panel 40 high gives a width of 160; max keeps a very thin picture
    // at least one pixel wide.
    const int width = std::max(1, static_cast<int>(std::lround(natural.width() * height / natural.height())));
    const qreal ratio = widget->devicePixelRatioF();
    QImage image(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter image_painter(&image);
        renderer.render(&image_painter);
    }
    image.setDevicePixelRatio(ratio);
    QPainter painter(widget);
    painter.drawImage(QPointF(0, 0), image);
    if (widget->width() > width) {
        // The column is taken in the image's device pixels, the last one of width times ratio.
        const QRectF last_column(image.width() - 1, 0, 1, image.height());
        painter.drawImage(QRectF(width, 0, widget->width() - width, height), image, last_column);
    }
    // False lets the panel's own paint event run afterward, so its children and drawing come on
    // top.
    return false;
}

}  // namespace quorvane::gui
