/*
 * Clips a window to a rounded rectangle of its current size, so each later resize needs another
 * call.
 */
#include "rounded_outline.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace korvale {

void ApplyRoundedOutline(QWidget& window) {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, window.width(), window.height()), 12, 12);
    // The mask follows a polygon that approximates the curved corners.
    window.setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

}  // namespace korvale
