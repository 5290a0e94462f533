// The program entry: the data folder, the seed catalogue, the shared parts
// and the main window, wired together in one place.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "curl_global.h"
#include "download_dialog.h"
#include "http_client.h"
#include "installer_check.h"
#include "installer_script.h"
#include "latest_version_note.h"
#include "logo_download.h"
#include "logo_thread.h"
#include "main_window.h"
#include "manual_check.h"
#include "playback_monitor.h"
#include "session.h"
#include "startup.h"
#include "style_sheet.h"
#include "sync_worker.h"
#include "ui_relay.h"
#include "update_prompt_window.h"
#include "vlc_player.h"
#include "window_logo_view.h"
#include "window_manual_check_messages.h"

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

// The manual check and the three update windows. The prompt and the note are
// made anew for each showing; the download dialog once, at its first use, over
// the main window (which then owns it). Installers must carry the release
// key's signature.
void WireUpdates(korvale::MainWindowParts& parts, korvale::Session& session,
                 std::shared_ptr<korvale::UiRelay> relay) {
    parts.makeManualChecker = [&session, relay]() -> std::shared_ptr<korvale::Worker> {
        return std::make_shared<korvale::TManualThread>(
            session, korvale::IdHTTP1(),
            std::make_shared<korvale::WindowManualCheckMessages>(relay, session));
    };
    auto downloads = std::make_shared<QPointer<korvale::tform6>>();
    parts.showUpdatePrompt = [&session, downloads](korvale::TForm1& owner) {
        korvale::UpdatePromptParts prompt;
        prompt.session = &session;
        prompt.showDownloadDialog = [downloads, &owner](const std::string& url,
                                                        const std::string& target) {
            if (!*downloads)
                *downloads = new korvale::tform6(&owner);
            return (*downloads)
                ->ShowDownloadDialog(url, target,
                                     korvale::SignedInstallerCheck(korvale::ReleasePublicKey()));
        };
        prompt.showMessage = [&owner](const QString& text) { owner.ShowMessageCentred(text); };
        korvale::TForm2(std::move(prompt), &owner).exec();
    };
    parts.showLatestVersionNote = [](korvale::TForm1& owner) { korvale::TForm7(&owner).exec(); };
    parts.installOnExit = [&session] {
        if (auto error = korvale::InstallUpdateOnExit(session.DataDir); !error.empty())
            QMessageBox::critical(nullptr, QString::fromUtf8(korvale::kApplicationTitle),
                                  QString::fromStdString(error));
    };
}

}  // namespace

int main(int argc, char** argv) {
    korvale::CurlGlobal curl;
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(korvale::kApplicationTitle));
    app.setStyleSheet(korvale::KorvaleStyleSheet());

    auto startup = korvale::PrepareDataFolder();
    if (!startup.error.empty()) {
        std::fprintf(stderr, "%s\n", startup.error.c_str());
        return 1;
    }
    auto& session = korvale::TheSession();
    session.DataDir = startup.dataDir;
    session.AppDir = QCoreApplication::applicationDirPath().toStdString() + "/";

    korvale::VlcPlayerStart player = korvale::CreateVlcPlayer();
    if (!player.player)
        std::fprintf(stderr, "Korvale cannot start its player: %s\n", player.error.c_str());
    // Shared with the playback monitor, which may still be inside a call on it
    // when the window has gone.
    std::shared_ptr<korvale::MediaPlayer> wmp01 = std::move(player.player);

    auto relay = std::make_shared<korvale::UiRelay>();
    WorkerMakers makers = MakeWorkerMakers(session, relay);

    korvale::MainWindowParts parts;
    parts.session = &session;
    parts.player = wmp01.get();
    parts.relay = relay;
    parts.makeSyncWorker = makers.sync;
    parts.makeLogoWorker = makers.logo;
    // The playback monitor drives the player the program owns; without a
    // player there is nothing to monitor.
    parts.makePlayWorker =
        [&session, wmp01,
         view = korvale::TForm1::MakePlayMonitorView(relay)]() -> std::shared_ptr<korvale::Worker> {
        if (!wmp01)
            return nullptr;
        return std::make_shared<korvale::TPlayThread>(session, wmp01, view);
    };

    WireUpdates(parts, session, relay);

    auto form = std::make_unique<korvale::TForm1>(std::move(parts));
    // The close ends the program also when the window was hidden in the tray
    // (the update timer closes it from there to install an update).
    QObject::connect(form.get(), &korvale::TForm1::closed, &app, &QCoreApplication::quit);
    form->show();
    // Without a player nothing can be heard: say so in the window, not only on
    // the console, once the window is up.
    if (!wmp01) {
        QTimer::singleShot(0, form.get(), [window = form.get(), error = player.error] {
            window->ShowMessageCentred(QString::fromUtf8("无法启动播放器：") +
                                       QString::fromStdString(error));
        });
    }
    const int exitCode = QApplication::exec();

    // The window has closed and asked every worker to stop. A worker inside a
    // request that does not watch the close is cut off by the request's own
    // abort. The window goes next, so that what workers queued for it is
    // dropped and a worker waiting for a message box is let go; then every
    // worker thread is joined.
    curl.AbortTransfers();
    form.reset();
    korvale::JoinWorkers(session);
    return exitCode;
}
