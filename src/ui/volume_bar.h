#pragma once

#include <QImage>

namespace korvale {

// The volume bar: 100 x 3 pixels, one column per volume step. Columns below
// the volume are amber, the rest dark; each row has its own shade.
inline constexpr int kVolumeBarWidth = 100;
inline constexpr int kVolumeBarHeight = 3;

[[nodiscard]] QImage PaintVolumeBar(int volume);

}  // namespace korvale
