#pragma once

#include <QString>

namespace korvale {

// The tray icon's tooltip: the program's name, then the station playing, the
// song title it announces (where there is one) and its status on a line each
// when a station has been started.
[[nodiscard]] QString TrayToolTipText(const QString& station, const QString& title,
                                      const QString& status);

// The tray menu's items that change with the state.
[[nodiscard]] QString TrayPlayText(bool playing);
[[nodiscard]] QString TrayShowText(bool windowShown);

}  // namespace korvale
