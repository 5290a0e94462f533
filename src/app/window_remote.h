#pragma once

#include <memory>

#include <QDBusConnection>

namespace korvale {

class TForm1;
class MprisService;

// The window as desktop remotes see it, on `bus`: the MPRIS2 player follows
// the window's changes. Null when there is no bus to be on; the window works
// the same without it. Lives no longer than the window.
class WindowRemote;
struct RemoteWiring {
    std::unique_ptr<WindowRemote> target;
    std::unique_ptr<MprisService> mpris;
    RemoteWiring();
    RemoteWiring(RemoteWiring&&) noexcept;
    RemoteWiring& operator=(RemoteWiring&&) noexcept;
    ~RemoteWiring();
    // Takes the player off the bus, then lets the window go.
    void Release();
};

[[nodiscard]] RemoteWiring WireDesktopRemote(TForm1& window, QDBusConnection bus);

}  // namespace korvale
