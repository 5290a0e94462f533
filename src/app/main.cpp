// The program entry: the data folder, the seed catalogue, the shared parts
// and the main window, wired together in one place.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

#include "alt_address_book.h"
#include "button_texts.h"
#include "command_line.h"
#include "curl_global.h"
#include "data_files.h"
#include "health_outcomes.h"
#include "health_store.h"
#include "http_client.h"
#include "log.h"
#include "log_setup.h"
#include "logo_download.h"
#include "logo_thread.h"
#include "main_window.h"
#include "playback_monitor.h"
#include "resource_folder.h"
#include "session.h"
#include "single_instance.h"
#include "start_failure.h"
#include "startup.h"
#include "style_sheet.h"
#include "sync_worker.h"
#include "tray_presence.h"
#include "ui_relay.h"
#include "update_wiring.h"
#include "vlc_player.h"
#include "window_logo_view.h"
#include "window_remote.h"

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
    const std::vector<std::string> arguments(argv, argv + argc);
    // The help and the version need no display, no log and no data folder.
    switch (const korvale::CommandLine line = korvale::ParseCommandLine(arguments); line.action) {
        case korvale::CommandLineAction::Help:
            std::fputs(korvale::HelpText(arguments.front()).c_str(), stdout);
            return 0;
        case korvale::CommandLineAction::Version:
            std::fputs(korvale::VersionText().c_str(), stdout);
            return 0;
        case korvale::CommandLineAction::Misuse:
            std::fprintf(stderr, "%s: 未知选项 unknown option: %s\n\n", arguments.front().c_str(),
                         line.unknown.c_str());
            std::fputs(korvale::HelpText(arguments.front()).c_str(), stderr);
            return 2;
        case korvale::CommandLineAction::Run:
            break;
    }
    korvale::OpenLog(korvale::ProgramLogOptions(arguments));
    korvale::LogInfo("Korvale starts");
    korvale::CurlGlobal curl;
    QApplication app(argc, argv);
    // No application display name: Qt would add it to every window title, and
    // each window names itself.
    // Wayland names the window after the desktop entry, which gives it its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvale"));
    app.setStyleSheet(korvale::KorvaleStyleSheet());
    korvale::InstallChineseButtonTexts(app);

    std::vector<std::string> repairedLists;
    auto dataDir = korvale::PrepareDataFolder(repairedLists);
    if (!dataDir) {
        korvale::ReportStartFailure(dataDir.message());
        return 1;
    }
    // One program per data folder: a later start shows the running window.
    korvale::SingleInstance instance(*dataDir);
    if (!instance.IsFirst()) {
        if (instance.AskFirstToShow(std::chrono::seconds(10))) {
            korvale::LogInfo("Korvale already runs on " + *dataDir + "; its window was shown");
            return 0;
        }
        korvale::LogError("Korvale already runs on " + *dataDir + " and does not answer");
        std::fprintf(stderr, "Korvale 已在运行，但没有回应（数据文件夹 %s）\n", dataDir->c_str());
        return 1;
    }
    auto& session = korvale::TheSession();
    session.DataDir = *dataDir;
    korvale::LogInfo("Data folder " + session.DataDir);
    // The skin pictures: beside the program, or where the package put them.
    const std::filesystem::path resources = korvale::ResourceFolder(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
    session.AppDir = resources.string() + "/";
    for (const std::filesystem::path& missing : korvale::MissingPictures(resources)) {
        korvale::LogError("Skin picture missing: " + missing.string());
        std::fprintf(stderr, "Korvale: 缺少皮肤图片 %s\n", missing.c_str());
    }

    korvale::VlcPlayerStart player = korvale::CreateVlcPlayer();
    if (!player.player)
        korvale::LogError("Player not started: " + player.error);
    // Shared with the playback monitor, which may still be inside a call on it
    // when the window has gone.
    std::shared_ptr<korvale::MediaPlayer> wmp01 = std::move(player.player);

    auto relay = std::make_shared<korvale::UiRelay>();
    WorkerMakers makers = MakeWorkerMakers(session, relay);

    // Each station's last outcome: the monitor records into it, the window
    // dims the stations that failed. A damaged file is read as empty.
    auto health = std::make_shared<korvale::HealthStore>(
        korvale::FileIn(session.DataDir, korvale::kStationHealthFile));
    std::shared_ptr<korvale::StationOutcomes> outcomes = korvale::MakeHealthOutcomes(health);

    auto alternatives = std::make_shared<korvale::AltAddressBook>();

    korvale::MainWindowParts parts;
    parts.session = &session;
    parts.health = health;
    parts.alternatives = alternatives;
    parts.player = wmp01.get();
    parts.relay = relay;
    parts.makeSyncWorker = makers.sync;
    parts.makeLogoWorker = makers.logo;
    parts.trayAvailable = korvale::TrayAvailable;
    // The playback monitor drives the player the program owns; without a
    // player there is nothing to monitor.
    parts.makePlayWorker =
        [&session, wmp01, outcomes, alternatives,
         view = korvale::TForm1::MakePlayMonitorView(relay)]() -> std::shared_ptr<korvale::Worker> {
        if (!wmp01)
            return nullptr;
        korvale::PlayMonitorSources sources;
        sources.outcomes = outcomes;
        // The window's copy, reloaded when the synchronisation refreshed the
        // list; a missing or damaged list gives no alternatives.
        sources.alternatives = [alternatives](const std::string& stationId) {
            return alternatives->For(stationId);
        };
        return std::make_shared<korvale::TPlayThread>(session, wmp01, view,
                                                      korvale::PlayMonitorTiming{}, sources);
    };

    korvale::UpdateWiring updates;
    updates.session = &session;
    updates.relay = relay;
    korvale::WireUpdates(parts, std::move(updates));

    auto form = std::make_unique<korvale::TForm1>(std::move(parts));
    // The close ends the program also when the window was hidden in the tray
    // (the update timer closes it from there to install an update).
    QObject::connect(form.get(), &korvale::TForm1::closed, &app, &QCoreApplication::quit);
    form->show();
    // Media keys and the sound menu reach the player over the session bus,
    // when there is one.
    korvale::RemoteWiring remote = korvale::WireDesktopRemote(*form, QDBusConnection::sessionBus());
    QObject::connect(&instance, &korvale::SingleInstance::showRequested, form.get(),
                     &korvale::TForm1::BringToFront);
    (void)instance.Listen();
    // Without a player nothing can be heard: say so in the window once it is
    // up; the reason is in the log.
    if (!wmp01) {
        QTimer::singleShot(0, form.get(), [window = form.get()] {
            window->ShowMessageCentred(QString::fromUtf8("无法启动播放器"));
        });
    }
    // Lists that were damaged have been replaced by the program's own copies;
    // the listener reads which, in one message, once the window is up.
    if (!repairedLists.empty()) {
        QString text;
        for (const auto& notice : repairedLists)
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(notice);
        QTimer::singleShot(0, form.get(),
                           [window = form.get(), text] { window->ShowMessageCentred(text); });
    }
    const int exitCode = QApplication::exec();

    // The window has closed and asked every worker to stop. A worker inside a
    // request that does not watch the close is cut off by the request's own
    // abort. The window goes next, so that what workers queued for it is
    // dropped and a worker waiting for a message box is let go; then every
    // worker thread is joined.
    curl.AbortTransfers();
    remote.Release();  // off the bus before the window it drives goes
    form.reset();
    korvale::JoinWorkers(session);
    korvale::LogInfo("Korvale ends");
    return exitCode;
}
