#pragma once

#include <memory>

class QWidget;

namespace korvale {

class Session;

// Creates the program's main window over the given session.
[[nodiscard]] std::unique_ptr<QWidget> CreateMainWindow(Session& session);

}  // namespace korvale
