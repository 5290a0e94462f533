#pragma once

#include <string>

#include "status.h"

// The few things the start-up asks of the operating system. Linux is built
// now; a Windows build supplies platform_windows.cpp with the same functions.
namespace korvale::platform {

// The base path from which the data folder rule derives the data folder. On
// Windows this is the fonts folder; on Linux $XDG_DATA_HOME/korvale (by
// default ~/.local/share/korvale).
[[nodiscard]] std::string DataFolderBase();

// The separator the data folder rule uses.
[[nodiscard]] char PathSeparator();

// Creates the folder and its parents; the error gives the reason.
[[nodiscard]] Status EnsureFolder(const std::string& folder);

}  // namespace korvale::platform
