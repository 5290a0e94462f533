#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvale {

class CatalogueTable;

// The play list ring of a list shown with `ids` (in the order shown) when the
// row at `startedIndex` was started: the started id, the ids after it to the
// end, then from the first on up to the one before it, and the started id once
// more. Rows whose id is the favourites' placeholder "0" are left out (the
// started row itself is always taken). A one-row list gives the id twice.
// Empty when `startedIndex` is out of range.
[[nodiscard]] std::vector<std::string> BuildPlayListRing(std::span<const std::string_view> ids,
                                                         std::size_t startedIndex);

// The same over the visible rows of `table`, ids in column `idColumn`.
[[nodiscard]] std::vector<std::string> BuildPlayListRing(const CatalogueTable& table,
                                                         std::size_t startedIndex,
                                                         std::size_t idColumn = 0);

// "tmpId.txt": each id followed by CR LF.
[[nodiscard]] std::string PlayListText(std::span<const std::string> ring);
// Writes the ring to `file` whole, through a temporary file.
[[nodiscard]] Status WritePlayList(const std::filesystem::path& file,
                                   std::span<const std::string> ring);
// Reads the lines of a play list (LF or CR LF; an empty last line is not a
// line). A missing file is an error naming it.
[[nodiscard]] Result<std::vector<std::string>> ReadPlayList(const std::filesystem::path& file);

}  // namespace korvale
