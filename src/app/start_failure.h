#pragma once

#include <string>

class QString;

namespace korvale {

// Whether a message box on this platform can be seen and answered: not on the
// offscreen and minimal platforms, where it would wait for ever.
[[nodiscard]] bool CanShowBoxes(const QString& platformName);

// Tells why the program cannot start: the log, standard error and, where boxes
// can be seen, a message box that waits for the listener. `text` is UTF-8.
void ReportStartFailure(const std::string& text);

// The message box alone.
void ShowStartFailureBox(const std::string& text);

}  // namespace korvale
