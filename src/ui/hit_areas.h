#pragma once

namespace korvale {

// The title strip's areas, in window client coordinates (bounds included).
enum class TitleArea { None, Menu, Hide, Close, DragStrip };

// The button area a point falls in: Menu, Hide, Close, or None.
[[nodiscard]] TitleArea TitleButtonAt(int x, int y);

// Whether a press at this point may start dragging the window: any x of the
// strip (y 5 to 26) except the hide and close buttons. The menu area drags too.
[[nodiscard]] bool StartsDrag(int x, int y);

}  // namespace korvale
