// The play control: start and stop, previous and next.
#include "main_window.h"

namespace korvale {

void TForm1::RzShapeButton1Click() {}

}  // namespace korvale
