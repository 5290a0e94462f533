/*
 * Maps a point of the title strip to its button area, and from that area decides whether a press
 * there may drag the window.
 */
#include "hit_areas.h"

namespace korvale {
namespace {

constexpr int kStripTop = 5;
constexpr int kStripBottom = 26;

bool InStrip(int y) {
    return y >= kStripTop && y <= kStripBottom;
}

}  // namespace

TitleArea TitleButtonAt(int x, int y) {
    if (!InStrip(y))
        return TitleArea::None;
    if (x >= 260 && x <= 299)
        return TitleArea::Menu;
    if (x >= 301 && x <= 339)
        return TitleArea::Hide;
    if (x >= 340 && x <= 379)
        return TitleArea::Close;
    return TitleArea::None;
}

bool StartsDrag(int x, int y) {
    if (!InStrip(y))
        return false;
    // A point at x 300, left of 260 or right of 379 gives None and so drags, as the menu area
    // does.
    const TitleArea area = TitleButtonAt(x, y);
    return area != TitleArea::Hide && area != TitleArea::Close;
}

}  // namespace korvale
