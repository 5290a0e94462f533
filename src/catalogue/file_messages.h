#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// The texts a listener reads about the program's files: Chinese, naming the
// file (or, for a full disk, its folder). The technical detail goes to the
// log, not here.

// "磁盘空间不足" and the folder.
[[nodiscard]] std::string NoSpaceText(const std::filesystem::path& folder);

// `text` and the file; for a failure for lack of room the full-disk text of
// the file's folder instead.
[[nodiscard]] std::string FileFailureText(std::string_view text, const std::filesystem::path& file,
                                          const Status& failure);

// A damaged favourites file was moved aside and the favourites started again.
[[nodiscard]] std::string FavouritesRepairedText(const std::filesystem::path& file,
                                                 const std::filesystem::path& keptAs);

// A damaged list was moved aside and the program's own copy put in its place.
[[nodiscard]] std::string ListRepairedText(const std::filesystem::path& file,
                                           const std::filesystem::path& keptAs);

}  // namespace korvale
