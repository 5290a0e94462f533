// Plays the program's last moments for the launch test: notes its process id,
// writes and starts the installer script the way a closing window does, and
// ends at once.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "atomic_file.h"
#include "installer_script.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string dataDir = argv[1];
    if (!korvale::WriteFileAtomically(dataDir + "main.pid", std::to_string(::getpid())))
        return 3;
    bool started = false;
    const korvale::Status installed =
        korvale::InstallUpdateOnExit(dataDir, [&](const std::string& script) {
            started = korvale::StartScriptDetached(script);
            return started;
        });
    if (!installed) {
        std::fprintf(stderr, "%s\n", installed.message().c_str());
        return 4;
    }
    return started ? 0 : 5;
}
