#pragma once

namespace korvale {

// True when the desktop shows tray icons now (an X11 tray, or a StatusNotifier
// host on D-Bus). Wayland desktops often have none; it may come and go.
[[nodiscard]] bool TrayAvailable();

}  // namespace korvale
