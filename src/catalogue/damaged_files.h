#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvale {

// What a list file must hold to serve the program.
struct ListNeeds {
    std::vector<std::string_view> columns;  // named in the header
    bool rows = false;                      // at least one row with a station-like id
};

// The needs of each kind of list.
[[nodiscard]] ListNeeds StationListNeeds();
[[nodiscard]] ListNeeds AreaListNeeds();
[[nodiscard]] ListNeeds TypeListNeeds();
[[nodiscard]] ListNeeds FavouritesNeeds();

enum class ListShape { Sound, Missing, Damaged };

struct ListCheck {
    ListShape shape = ListShape::Sound;
    std::string reason;  // for the log: why it is damaged
};

// Looks at a list file: missing, sound, or damaged (unreadable, empty,
// without the needed header, or without a single row where rows are needed).
// Rows with too few or too many fields, or bytes that are not GBK, do not make
// a list damaged: the reader copes with them row by row.
[[nodiscard]] ListCheck CheckListFile(const std::filesystem::path& file, const ListNeeds& needs);

// The name a damaged file is kept under beside it: "favor_list.txt" gives
// "favor_list.damaged"; when that is taken, "favor_list.damaged.2" and so on,
// so that an earlier damaged copy is never overwritten.
[[nodiscard]] std::filesystem::path DamagedCopyName(const std::filesystem::path& file);

// Renames a damaged file to DamagedCopyName in one step; the kept copy's path.
[[nodiscard]] Result<std::filesystem::path> MoveAside(const std::filesystem::path& file);

}  // namespace korvale
