/*
 * Paints the volume bar as an image, filling each pixel row with a lit part and a dark part.
 */
#include "volume_bar.h"

#include <algorithm>

#include <QColor>

namespace korvale {

QImage PaintVolumeBar(int volume) {
    static const QColor kLit[kVolumeBarHeight] = {{255, 170, 0}, {254, 150, 0}, {253, 121, 0}};
    static const QColor kDark[kVolumeBarHeight] = {{45, 46, 48}, {57, 58, 61}, {69, 71, 75}};
    // Clamping keeps both fills inside the scan line: a volume of 130 lights all 100 columns, and
    // -5 lights none.
    const int lit = std::clamp(volume, 0, kVolumeBarWidth);
    QImage bar(kVolumeBarWidth, kVolumeBarHeight, QImage::Format_RGB32);
    for (int row = 0; row < kVolumeBarHeight; ++row) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, so a scan line can be filled as a QRgb
        // array.
        auto* line = reinterpret_cast<QRgb*>(bar.scanLine(row));
        std::fill(line, line + lit, kLit[row].rgb());
        std::fill(line + lit, line + kVolumeBarWidth, kDark[row].rgb());
    }
    return bar;
}

}  // namespace korvale
