#pragma once

#include "media_remote.h"

namespace korvale {

// What desktop notifications need of the program's window: what it plays,
// whether the listener can see it, and whether they want to be told. Calls
// come on the user-interface thread.
class NotificationSource {
  public:
    NotificationSource() = default;
    NotificationSource(const NotificationSource&) = delete;
    NotificationSource& operator=(const NotificationSource&) = delete;
    virtual ~NotificationSource() = default;

    [[nodiscard]] virtual RemoteState State() const = 0;
    // Hidden in the tray or minimised: the listener does not see the window.
    [[nodiscard]] virtual bool WindowHidden() const = 0;
    // The listener's "桌面通知" switch.
    [[nodiscard]] virtual bool NotificationsOn() const = 0;
    // A click on a notification brings the window to the front.
    virtual void Raise() = 0;
};

}  // namespace korvale
