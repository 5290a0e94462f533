/*
 * Asks Qt whether a system tray can show icons at this moment.
 */
#include "tray_presence.h"

#include <QSystemTrayIcon>

namespace korvale {

bool TrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace korvale
