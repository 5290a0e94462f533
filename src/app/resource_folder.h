#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvale {

// The folder with the skin pictures and the default logo: the program's own
// folder when they lie beside it (a build tree, a copied folder), else the
// installed "../share/korvale/" next to the program's "bin/". When neither
// has them the program's folder is kept, and the pictures are reported missing.
[[nodiscard]] std::filesystem::path ResourceFolder(const std::filesystem::path& programFolder);

// The pictures the window reads from that folder.
[[nodiscard]] const std::vector<std::string>& SkinPictureNames();

// The full paths of the pictures missing in `folder`, in SkinPictureNames() order.
[[nodiscard]] std::vector<std::filesystem::path> MissingPictures(
    const std::filesystem::path& folder);

}  // namespace korvale
