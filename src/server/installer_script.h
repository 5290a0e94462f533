#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// How long the script waits before it runs the installer, so that the program
// has ended by then.
inline constexpr std::chrono::seconds kInstallerDelay{4};

// The Windows launch script, four lines joined by CR LF without a final line
// end: "@echo off", "set path = " and the data folder with every "kor\"
// removed, a ping of the local host that waits about four seconds, and the
// installer's full path. UTF-8; the Windows build writes it as GBK.
[[nodiscard]] std::string WindowsInstallerScript(std::string_view dataDir);

// The same for a POSIX shell: waits kInstallerDelay, makes the installer
// executable and runs it by its full path, quoted for the shell.
[[nodiscard]] std::string ShellInstallerScript(std::string_view dataDir);

// This platform's script: its path in the data folder and its bytes.
[[nodiscard]] std::string InstallerScriptPath(const std::string& dataDir);
[[nodiscard]] std::string InstallerScriptBytes(const std::string& dataDir);

// Starts a script so that it outlives the program; true once it runs.
using ScriptStarter = std::function<bool(const std::string& scriptPath)>;

// Starts `scriptPath` detached from this process (its own session, not a
// child of ours), with no inherited descriptors beyond /dev/null for the
// standard ones. Returns once the script's interpreter is running, or false
// when it could not be started. Implemented per platform.
[[nodiscard]] bool StartScriptDetached(const std::string& scriptPath);

// The last act of a close that installs an update: writes this platform's
// script whole into the data folder and starts it. A script that cannot be
// written is not started.
[[nodiscard]] Status InstallUpdateOnExit(const std::string& dataDir,
                                         const ScriptStarter& start = StartScriptDetached);

}  // namespace korvale
