/*
 * Fills the window's update hooks with closures over the session, the HTTP client, the directory
 * server and the release key. Each of these takes its default when the wiring leaves it empty. All
 * prompts share one download dialog through a single guarded pointer, and the dialog is made on
 * first use. When the program counts as installed by the system, the prompt hook is replaced by a
 * plain message. The exit hook installs the update and reports the outcome to the callback; with
 * no callback, a failure is shown in a message box.
 */
#include "update_wiring.h"

#include <filesystem>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "download_dialog.h"
#include "http_client.h"
#include "install_location.h"
#include "installer_check.h"
#include "latest_version_note.h"
#include "log.h"
#include "main_window.h"
#include "manual_check.h"
#include "protocol.h"
#include "session.h"
#include "startup.h"
#include "update_prompt_window.h"
#include "window_manual_check_messages.h"

namespace korvale {

void WireUpdates(MainWindowParts& parts, UpdateWiring wiring) {
    Session& session = *wiring.session;
    // The session and the client are captured by reference, so both must outlive every hook set
    // here.
    HttpClient& client = wiring.client ? *wiring.client : IdHTTP1();
    std::string directoryServer = wiring.directoryServer.value_or(DirectoryServerAddress());
    const PublicKey key = wiring.releaseKey.value_or(ReleasePublicKey());

    parts.makeManualChecker = [&session, &client, relay = wiring.relay,
                               directoryServer]() -> std::shared_ptr<Worker> {
        return std::make_shared<TManualThread>(
            session, client, std::make_shared<WindowManualCheckMessages>(relay), directoryServer);
    };
    // The QPointer lives in shared storage, so every prompt sees the same dialog. The pointer
    // turns null if the owner destroyed the dialog, and the next download then makes a new one.
    auto downloads = std::make_shared<QPointer<tform6>>();
    parts.showUpdatePrompt = [&session, downloads, key](TForm1& owner) {
        UpdatePromptParts prompt;
        prompt.session = &session;
        prompt.showDownloadDialog = [downloads, key, &owner](const std::string& url,
                                                             const std::string& target) {
            if (!*downloads)
                *downloads = new tform6(&owner);
            return (*downloads)->ShowDownloadDialog(url, target, SignedInstallerCheck(key));
        };
        prompt.showMessage = [&owner](const QString& text) { owner.ShowMessageCentred(text); };
        TForm2(std::move(prompt), &owner).exec();
    };
    const bool bySystem = wiring.installedBySystem.value_or(InstalledBySystem(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())));
    // Overwrites the prompt hook set just above, so the prompt can no longer reach the download
    // dialog or the installer check.
    if (bySystem) {
        parts.showUpdatePrompt = [](TForm1& owner) {
            LogInfo("A newer version exists; the package manager updates this copy");
            owner.ShowMessageCentred(QString::fromUtf8(kUpdateThroughPackageManager));
        };
    }
    parts.showLatestVersionNote = [](TForm1& owner) { TForm7(&owner).exec(); };
    // The start script and the callback are moved into the closure, so the wiring passed in keeps
    // neither of them.
    parts.installOnExit = [&session, start = std::move(wiring.startScript),
                           installed = std::move(wiring.installed)] {
        const Status status = InstallUpdateOnExit(session.DataDir, start);
        if (!status)
            LogError("Update not installed: " + status.message());
        if (installed)
            installed(status);
        else if (!status)
            QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle),
                                  QString::fromUtf8("升级程序启动失败"));
    };
}

}  // namespace korvale
