#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "status.h"

namespace korvale {

// Puts the favourites kept across an update ("favor_list.old") back as
// "favor_list.txt", written whole, and then removes the kept copy so that
// later changes survive the next start. True when a copy was restored, false
// when there was none. On failure "favor_list.txt" is as it was and the kept
// copy stays for the next start.
[[nodiscard]] Result<bool> RestoreKeptFavourites(const std::filesystem::path& dataDir);

// A favourites file that had to be started again.
struct FavouritesRepair {
    std::filesystem::path file;    // favor_list.txt
    std::filesystem::path keptAs;  // where the damaged file now lies
    std::string reason;            // for the log
};

// Makes "favor_list.txt" usable: a damaged one (empty, headerless, unreadable)
// is moved aside, never deleted, and the file is started again as first
// written; a missing one is written afresh. The repair when one was needed;
// none when the file was sound or only missing.
[[nodiscard]] Result<std::optional<FavouritesRepair>> RepairFavourites(
    const std::filesystem::path& dataDir);

}  // namespace korvale
