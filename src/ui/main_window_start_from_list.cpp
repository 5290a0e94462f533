// Starting a station from a list.
#include "main_window.h"

namespace korvale {

// The lists clear `IsPlaying` and set `PlayMode` to ShownRow first, so the
// play button starts the station on the current row of the shown list.
void TForm1::StartFromList() {
    RzShapeButton1Click();
}

}  // namespace korvale
