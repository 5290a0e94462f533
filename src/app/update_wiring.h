#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "installer_script.h"
#include "signature.h"
#include "status.h"

namespace korvale {

class HttpClient;
class Session;
class UiRelay;
struct MainWindowParts;

// What the update wiring takes from outside. The program leaves the optional
// parts to their defaults; a test points them at its loopback server, its own
// key and a script starter that only records.
struct UpdateWiring {
    Session* session = nullptr;
    std::shared_ptr<UiRelay> relay;
    HttpClient* client = nullptr;                // none: the shared client IdHTTP1
    std::optional<std::string> directoryServer;  // none: the program's own
    std::optional<PublicKey> releaseKey;         // none: ReleasePublicKey()
    ScriptStarter startScript = StartScriptDetached;
    // Told how the installation at close went. None: a failure is shown in a
    // message box. Either way the detail goes to the log.
    std::function<void(const Status& status)> installed;
    // The program was installed by the system's package manager, which then
    // also updates it. None: judged from the program's folder.
    std::optional<bool> installedBySystem;
};

// What a program installed by the package manager says when a newer version exists.
inline constexpr const char* kUpdateThroughPackageManager =
    "程序已有新的版本，请通过系统的软件包管理器升级。";

// Fills the window's update parts: the manual check behind "检查更新", the
// prompt and the note (made anew for each showing), the download dialog (made
// at its first use over the window, which then owns it) and the installation
// at close. Installers must carry the release key's signature. A program the
// package manager installed tells of a newer version and leaves the update to
// the package manager: no prompt, no download, no installer.
void WireUpdates(MainWindowParts& parts, UpdateWiring wiring);

}  // namespace korvale
