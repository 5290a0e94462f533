#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QDBusConnection>

namespace korvale {

class TForm1;
class MprisService;
class Notifier;

// The window as desktop remotes see it, on `bus`: the MPRIS2 player follows
// the window's changes, and notifications tell a new station or title while
// the window is hidden. Each is null when there is no bus to be on; the
// window works the same without them. Lives no longer than the window.
class WindowRemote;
struct RemoteWiring {
    std::unique_ptr<WindowRemote> target;
    std::unique_ptr<MprisService> mpris;
    std::unique_ptr<Notifier> notifier;
    RemoteWiring();
    RemoteWiring(RemoteWiring&&) noexcept;
    RemoteWiring& operator=(RemoteWiring&&) noexcept;
    ~RemoteWiring();
    // Takes the player and the notifications off the bus, then lets the window go.
    void Release();
};

// `notificationClock` paces the notifications; the steady clock when empty.
[[nodiscard]] RemoteWiring WireDesktopRemote(
    TForm1& window, QDBusConnection bus,
    std::function<std::chrono::steady_clock::time_point()> notificationClock = {});

}  // namespace korvale
