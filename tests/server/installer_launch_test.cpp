// The installer script started at exit runs the installer after the program
// has ended. A harmless stand-in installer records what it saw.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "installer_script.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

// Reports whether the program that started it was still alive, and its parent.
constexpr const char* kStandInInstaller =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "pid=$(cat \"$dir/main.pid\")\n"
    "if kill -0 \"$pid\" 2>/dev/null; then state=running; else state=ended; fi\n"
    "echo \"$state $PPID\" > \"$dir/ran.tmp\" && mv \"$dir/ran.tmp\" \"$dir/ran.txt\"\n";

// Waits for a file the detached installer writes; bounded.
bool AppearsWithin(const std::filesystem::path& file, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(file))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return std::filesystem::exists(file);
}

TEST(InstallerLaunch, RunsTheInstallerAfterTheProgramHasEnded) {
    test::TempDir dir;
    dir.Write("apk.exe", kStandInInstaller);  // not executable yet, like a download
    const std::string command = std::string(KORVALE_LAUNCH_HELPER) + " '" + dir.Slashed() + "'";

    const auto started = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto helperTime = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The program is not held up by the script's pause.
    EXPECT_LT(helperTime, 3s);
    EXPECT_EQ(dir.Read("update.sh"), ShellInstallerScript(dir.Slashed()));

    ASSERT_TRUE(AppearsWithin(dir.Path() / "ran.txt", 30s)) << "the installer did not run";
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 3500ms) << "the script did not wait before the installer";

    const std::string ran = dir.Read("ran.txt");
    EXPECT_EQ(ran.substr(0, 6), "ended ") << ran;
    const std::string helperPid = dir.Read("main.pid");
    EXPECT_NE(ran.substr(6, ran.find('\n') - 6), helperPid)
        << "the installer is no child of the program";
    struct stat info {};
    ASSERT_EQ(::stat((dir.Path() / "apk.exe").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
}

}  // namespace
}  // namespace korvale
