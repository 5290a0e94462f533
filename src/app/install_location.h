#pragma once

#include <filesystem>

namespace korvale {

// True when the program runs from a folder the system's package manager looks
// after (/usr, /opt and their sub-folders; /usr/local is the administrator's
// own and counts too, as no listener may write there). Such a copy is updated
// by the package manager, never by an installer of the program's own.
[[nodiscard]] bool InstalledBySystem(const std::filesystem::path& programFolder);

}  // namespace korvale
