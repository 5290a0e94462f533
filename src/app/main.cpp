// The program entry: the data folder, the seed catalogue, the shared parts
// and the main window, wired together in one place.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "curl_global.h"
#include "http_client.h"
#include "log.h"
#include "log_setup.h"
#include "logo_download.h"
#include "logo_thread.h"
#include "main_window.h"
#include "playback_monitor.h"
#include "session.h"
#include "startup.h"
#include "style_sheet.h"
#include "sync_worker.h"
#include "ui_relay.h"
#include "update_wiring.h"
#include "vlc_player.h"
#include "window_logo_view.h"

namespace {

// The program's workers, made on request. Captured by value in the makers,
// so a worker that outlives the window still holds what it needs.
struct WorkerMakers {
    korvale::LogoWorkerFactory logo;
    std::function<std::shared_ptr<korvale::Worker>()> sync;
};

WorkerMakers MakeWorkerMakers(korvale::Session& session, std::shared_ptr<korvale::UiRelay> relay) {
    auto view = std::make_shared<korvale::WindowLogoView>(std::move(relay), session.AppDir);
    WorkerMakers makers;
    makers.logo = [&session, view]() -> std::shared_ptr<korvale::Worker> {
        return std::make_shared<korvale::TLogoThread>(
            session, view, korvale::MakeLogoDownloader(session, korvale::IdHTTP1()));
    };
    makers.sync = [&session, logo = makers.logo]() -> std::shared_ptr<korvale::Worker> {
        return std::make_shared<korvale::TMyThread>(session, korvale::IdHTTP1(), logo);
    };
    return makers;
}

}  // namespace

int main(int argc, char** argv) {
    korvale::OpenLog(korvale::ProgramLogOptions(std::vector<std::string>(argv, argv + argc)));
    korvale::LogInfo("Korvale starts");
    korvale::CurlGlobal curl;
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(korvale::kApplicationTitle));
    app.setStyleSheet(korvale::KorvaleStyleSheet());

    auto dataDir = korvale::PrepareDataFolder();
    if (!dataDir) {
        korvale::LogError(dataDir.message());
        std::fprintf(stderr, "%s\n", dataDir.message().c_str());
        return 1;
    }
    auto& session = korvale::TheSession();
    session.DataDir = *dataDir;
    korvale::LogInfo("Data folder " + session.DataDir);
    session.AppDir = QCoreApplication::applicationDirPath().toStdString() + "/";

    // The player outlives the window and every use of it.
    korvale::VlcPlayerStart player = korvale::CreateVlcPlayer();
    if (!player.player)
        korvale::LogError("Player not started: " + player.error);

    auto relay = std::make_shared<korvale::UiRelay>();
    WorkerMakers makers = MakeWorkerMakers(session, relay);

    korvale::MainWindowParts parts;
    parts.session = &session;
    parts.player = player.player.get();
    parts.relay = relay;
    parts.makeSyncWorker = makers.sync;
    parts.makeLogoWorker = makers.logo;
    // The playback monitor drives the player the program owns; without a
    // player there is nothing to monitor.
    parts.makePlayWorker =
        [&session, wmp01 = player.player.get(),
         view = korvale::TForm1::MakePlayMonitorView(relay)]() -> std::shared_ptr<korvale::Worker> {
        if (!wmp01)
            return nullptr;
        return std::make_shared<korvale::TPlayThread>(session, *wmp01, view);
    };

    korvale::UpdateWiring updates;
    updates.session = &session;
    updates.relay = relay;
    korvale::WireUpdates(parts, std::move(updates));

    korvale::TForm1 form(std::move(parts));
    // The close ends the program also when the window was hidden in the tray
    // (the update timer closes it from there to install an update).
    QObject::connect(&form, &korvale::TForm1::closed, &app, &QCoreApplication::quit);
    form.show();
    // Without a player nothing can be heard: say so in the window once it is
    // up; the reason is in the log.
    if (!player.player) {
        QTimer::singleShot(
            0, &form, [&form] { form.ShowMessageCentred(QString::fromUtf8("无法启动播放器")); });
    }
    const int exitCode = QApplication::exec();
    // The monitor may still be inside a player call when the close stopped
    // waiting for it; the player must outlive that call.
    if (auto monitor = session.PlayWorker.Get())
        monitor->WaitFinished(std::chrono::seconds(5));
    korvale::LogInfo("Korvale ends");
    return exitCode;
}
