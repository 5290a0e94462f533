#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace korvale {

// The free bytes an unprivileged writer has in `folder`'s file system;
// nothing when it cannot be told.
using DiskRoomProbe = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
[[nodiscard]] std::optional<std::uint64_t> DiskRoom(const std::filesystem::path& folder);

// What bounds a file download.
struct DownloadLimits {
    // The largest file taken when nobody stated its size.
    std::uint64_t maxBytes = 512ull << 20;
    // Left free on the disk, so that the program's own files can still be written.
    std::uint64_t reserveBytes = 16ull << 20;
    // A transfer slower than this for lowSpeedTime has stalled.
    long lowestBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{30};
    std::chrono::milliseconds connectTimeout{30000};
    // No transfer takes longer, however steadily it goes.
    std::chrono::milliseconds deadline{std::chrono::hours(1)};
    DiskRoomProbe room = DiskRoom;
};

// The same for small files fetched whole (a signature record).
[[nodiscard]] DownloadLimits SmallFileLimits();

}  // namespace korvale
