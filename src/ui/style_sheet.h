#pragma once

#include <QString>

namespace korvale {

// The program's look for standard controls: dark, with amber accents, for
// scroll bars, menus, message boxes, edits, trees and lists.
[[nodiscard]] QString KorvaleStyleSheet();

}  // namespace korvale
