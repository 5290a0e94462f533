#pragma once

#include <filesystem>

#include "catalogue_model.h"
#include "status.h"

namespace korvale::directory {

// Reads a catalogue from list files as the program keeps them (GBK, with
// their header lines): area_list.txt, channel_list.txt, recommend_list.txt
// and, when present, channel_alt.txt. The types are the program's fixed
// seven. A row whose id is not a number is an error naming its file and line.
[[nodiscard]] Result<Catalogue> ImportListFolder(const std::filesystem::path& folder);

// Adds every "<station id>.gif" of `folder` to `catalogue.logos`; other files
// are left alone.
[[nodiscard]] Status ImportLogoFolder(const std::filesystem::path& folder, Catalogue& catalogue);

}  // namespace korvale::directory
