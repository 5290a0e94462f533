/*
 * Measures free disk room for a folder and gives the time limits for small downloads.
 */
#include "download_limits.h"

#include <sys/statvfs.h>

namespace korvale {

std::optional<std::uint64_t> DiskRoom(const std::filesystem::path& folder) {
    struct statvfs stats {};
    if (::statvfs(folder.c_str(), &stats) != 0)
        return std::nullopt;
    // Blocks available to unprivileged users times the fragment size, in bytes.
    return static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize;
}

DownloadLimits SmallFileLimits() {
    DownloadLimits limits;
    limits.lowSpeedTime = std::chrono::seconds(10);
    limits.deadline = std::chrono::seconds(30);
    return limits;
}

}  // namespace korvale
