// Paints a panel's picture: the SVG resource named by the panel's picture property
// (":/images/<name>.svg"), beneath the panel's children.
//
// The picture keeps its aspect ratio: it is drawn at the panel's height from the left edge, and a panel
// wider than that is filled with the picture's right-most column, so the picture's title is never
// stretched into the texts beside it and the background runs on to the panel's right edge.
#pragma once

#include <QObject>

class QWidget;

namespace quorvane::gui {

class PicturePainter : public QObject {
  public:
    // Paints `panel`'s picture from now on; owned by the panel.
    static void install(QWidget& panel);

  protected:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quorvane::gui
