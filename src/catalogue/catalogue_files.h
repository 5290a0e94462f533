#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "data_files.h"
#include "status.h"

namespace korvale {

// Headers of the lists, exactly as written.
inline constexpr std::string_view kStationListHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area";
inline constexpr std::string_view kAreaListHeader = "id|name|name_en|parent";
inline constexpr std::string_view kTypeListHeader = "id|name|name_en";

// The favourites file as first written: the header "id" and the placeholder
// row "0", which no station has.
inline constexpr std::string_view kFavouritesFirstWritten = "id\r\n0\r\n";
inline constexpr std::string_view kFavouritesPlaceholderId = "0";

// Adds `lineGbk` as one line at the end of the list `file`, ended with CR LF;
// when the file's last line has no line end, one is added first. The file is
// rewritten whole through a temporary file, so a crash leaves either the old
// or the new file. A missing or empty favourites file is started again from
// kFavouritesFirstWritten; any other missing file is an error.
[[nodiscard]] Status AppendListLine(const std::filesystem::path& file, std::string_view lineGbk);

// Appends favourite `id` (digits) to `dataDir`/favor_list.txt as above.
[[nodiscard]] Status AppendFavourite(const std::filesystem::path& dataDir, std::string_view id);

// Removes favourite `id`: copies favor_list.txt line by line, each ended with
// CR LF, into favor_list.bak, leaving out the first line after the second whose
// text is `id` (the header and the placeholder are always kept); once the copy
// is complete on disk it is renamed over favor_list.txt in one step, so
// favor_list.txt is never missing. Returns whether a line was left out. On any
// failure favor_list.txt is unchanged and the error names the file.
[[nodiscard]] Result<bool> RemoveFavourite(const std::filesystem::path& dataDir,
                                           std::string_view id);

}  // namespace korvale
