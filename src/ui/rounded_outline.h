#pragma once

class QWidget;

namespace korvale {

// Cuts the corners of a frameless window: each corner is a quarter of a
// 24 x 24 ellipse. Applies to the window's present size.
void ApplyRoundedOutline(QWidget& window);

}  // namespace korvale
