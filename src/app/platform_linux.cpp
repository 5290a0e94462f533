/*
 * Linux forms of the platform functions: the data folder base under the XDG data home, '/' as
 * separator, and folder creation that reports the system's error.
 */
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "platform.h"

namespace korvale::platform {
namespace {

std::string HomeFolder() {
    // An empty HOME counts as unset; the password entry comes next, and "." last.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

}  // namespace

std::string DataFolderBase() {
    // The XDG rule: a relative $XDG_DATA_HOME is invalid and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/korvale";
    return HomeFolder() + "/.local/share/korvale";
}

char PathSeparator() {
    return '/';
}

Status EnsureFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Status::SystemError(error.message(), error.value());
    // Checked on its own so that a path which exists but is no folder still fails.
    if (!std::filesystem::is_directory(folder, error))
        return Status::Error("not a folder");
    return {};
}

}  // namespace korvale::platform
