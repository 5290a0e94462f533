/*
 * Writes the script that runs a downloaded installer once the program has ended, then starts it
 * through the starter the caller passes in. The text is built per platform: a CR LF batch file
 * that waits with ping, or a sh script that sleeps, makes the installer executable and execs it.
 * The Windows bytes are converted to GBK before they are written.
 */
#include "installer_script.h"

#include "atomic_file.h"
#include "data_files.h"
#include "log.h"
#if defined(_WIN32)
#include "gbk_text.h"
#endif

namespace korvale {
namespace {

std::string WithoutEvery(std::string text, std::string_view piece) {
    // The search resumes where the piece was cut out, so back-to-back copies such as "kor\kor\"
    // are both removed.
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return text;
}

// A word for sh in single quotes; a quote inside becomes '\''.
std::string ShellQuoted(std::string_view text) {
    // Inside single quotes sh takes every byte literally; a quote closes the word, is escaped and
    // reopens it, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

}  // namespace

std::string WindowsInstallerScript(std::string_view dataDir) {
    const std::string dir(dataDir);
    std::string text = "@echo off\r\n";
    text += "set path = " + WithoutEvery(dir, "kor\\") + "\r\n";
    text += "ping /n 5 127.0.0.1  >nul\r\n";
    text += FileIn(dir, kInstallerFile);
    return text;
}

std::string ShellInstallerScript(std::string_view dataDir) {
    const std::string installer = ShellQuoted(FileIn(std::string(dataDir), kInstallerFile));
    std::string text = "#!/bin/sh\n";
    text += "# Runs the downloaded installer once Korvale has ended.\n";
    text += "sleep " + std::to_string(kInstallerDelay.count()) + "\n";
    text += "chmod u+x " + installer + "\n";
    // exec replaces the shell with the installer instead of waiting for it.
    text += "exec " + installer + "\n";
    return text;
}

std::string InstallerScriptPath(const std::string& dataDir) {
#if defined(_WIN32)
    return FileIn(dataDir, kWindowsScriptFile);
#else
    return FileIn(dataDir, kShellScriptFile);
#endif
}

std::string InstallerScriptBytes(const std::string& dataDir) {
#if defined(_WIN32)
    return Utf8ToGbk(WindowsInstallerScript(dataDir));
#else
    return ShellInstallerScript(dataDir);
#endif
}

Status InstallUpdateOnExit(const std::string& dataDir, const ScriptStarter& start) {
    const std::string script = InstallerScriptPath(dataDir);
    // When the write fails nothing is started and that failure is the result; in every other case
    // the result is success, whether or not the script started.
    if (Status written = WriteFileAtomically(script, InstallerScriptBytes(dataDir)); !written)
        return written;
    // A script that does not start is not reported to the listener: the
    // program ends as usual and no installer runs.
    if (!start || !start(script))
        LogError("Installer script " + script + " did not start");
    else
        LogInfo("Installer script " + script + " started");
    return {};
}

}  // namespace korvale
