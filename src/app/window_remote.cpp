/*
 * Exposes the main window to desktop remotes. WindowRemote turns remote commands into calls on the
 * window's own button handlers and reports the window's state. WireDesktopRemote starts an MPRIS
 * service and a notifier on that target, and forwards each listenerStateChanged to whichever of
 * them started. The wiring owns all three, and Release destroys the service and the notifier
 * before the target they refer to.
 */
#include "window_remote.h"

#include <filesystem>

#include "data_files.h"
#include "main_window.h"
#include "media_player.h"
#include "media_remote.h"
#include "mpris_service.h"
#include "notification_source.h"
#include "notifier.h"
#include "session.h"
#include "station_id.h"

namespace korvale {

class WindowRemote final : public RemoteTarget, public NotificationSource {
  public:
    explicit WindowRemote(TForm1& window) : window_(window) {}

    RemoteState State() const override {
        RemoteState state;
        const Session& s = window_.session();
        state.playing = window_.state().IsPlaying;
        state.stationId = s.CurrentStationId.Get();
        state.title = window_.StationName().toStdString();
        state.song = window_.NowPlayingTitle().toStdString();
        state.artFile = ArtFile(s, state.stationId);
        // Volume reads as 0 when muted or when there is no player, so remotes see silence rather
        // than the stored level.
        state.volume = window_.state().Muted || !window_.player() ? 0 : window_.player()->Volume();
        state.canControl = window_.player() != nullptr;
        return state;
    }

    // Raising goes through the tray icon's click handler, the same path a click by the user takes.
    void Raise() override { window_.CoolTrayIcon1Click(); }
    void Quit() override { window_.close(); }
    void PlayPause() override { window_.RzShapeButton1Click(); }
    // Play and Stop call the single toggle handler only when the state differs, so a repeated Play
    // never pauses.
    void Play() override {
        if (!window_.state().IsPlaying)
            window_.RzShapeButton1Click();
    }
    void Stop() override {
        if (window_.state().IsPlaying)
            window_.RzShapeButton1Click();
    }
    void Next() override { window_.RzShapeButton4Click(); }
    void Previous() override { window_.RzShapeButton3Click(); }
    void SetVolume(int volume) override { window_.SetListenerVolume(volume); }

    // A minimised window counts as hidden as well as an invisible one.
    bool WindowHidden() const override { return !window_.isVisible() || window_.isMinimized(); }
    bool NotificationsOn() const override { return window_.NotificationsOn(); }

  private:
    // The station's cached logo, else the default logo beside the program.
    static std::string ArtFile(const Session& s, const std::string& stationId) {
        // The error_code makes a failed check count as no file instead of throwing. An invalid id
        // skips the cached logo and goes straight to the default. The result is empty when neither
        // file exists.
        std::error_code error;
        if (IsStationId(stationId)) {
            const std::string logo = LogoFilePath(s.DataDir, stationId);
            if (std::filesystem::is_regular_file(logo, error))
                return logo;
        }
        const std::string fallback = FileIn(s.AppDir, kDefaultLogoFile);
        return std::filesystem::is_regular_file(fallback, error) ? fallback : std::string();
    }

    TForm1& window_;
};

RemoteWiring::RemoteWiring() = default;
RemoteWiring::RemoteWiring(RemoteWiring&&) noexcept = default;
RemoteWiring& RemoteWiring::operator=(RemoteWiring&&) noexcept = default;
// Running Release here keeps the teardown order when a wiring goes out of scope. On a moved-from
// wiring all three pointers are already null.
RemoteWiring::~RemoteWiring() {
    Release();
}

void RemoteWiring::Release() {
    mpris.reset();  // the service and the notifier refer to the target
    notifier.reset();
    target.reset();
}

RemoteWiring WireDesktopRemote(
    TForm1& window, QDBusConnection bus,
    std::function<std::chrono::steady_clock::time_point()> notificationClock) {
    RemoteWiring wiring;
    wiring.target = std::make_unique<WindowRemote>(window);
    // Start may return null, and the connection below is made only when the service exists.
    wiring.mpris = MprisService::Start(*wiring.target, bus);
    if (wiring.mpris) {
        // The service is the receiver context, so Qt drops this connection when the service is
        // destroyed.
        QObject::connect(&window, &TForm1::listenerStateChanged, wiring.mpris.get(),
                         [service = wiring.mpris.get()] { service->StateChanged(); });
    }
    // The bus is moved only here, after MprisService::Start has already used it.
    wiring.notifier = Notifier::Start(*wiring.target, std::move(bus), std::move(notificationClock));
    if (wiring.notifier) {
        QObject::connect(&window, &TForm1::listenerStateChanged, wiring.notifier.get(),
                         [notifier = wiring.notifier.get()] { notifier->StateChanged(); });
    }
    return wiring;
}

}  // namespace korvale
