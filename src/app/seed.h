#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// The two lists written from fixed texts rather than from embedded copies.
inline constexpr std::string_view kFavouritesSeed = "id\r\n0\r\n";
extern const std::string_view kTypeListSeed;

// Writes the embedded seed of the given type and name (both matched without
// regard to letter case) to `path`, creating or replacing it. Never throws.
[[nodiscard]] bool ExtractSeed(std::string_view name, std::string_view type,
                               const std::string& path);

// Seeds every missing catalogue file of `dataDir` (which ends in a separator),
// in the fixed order; an existing file is never touched. A file that cannot be
// written stops the seeding; the error is the listener's text (Chinese, naming
// the file, or the folder when the disk is full) and keeps the system's error
// number, and the detail goes to the log.
using FileWriter = std::function<Status(const std::filesystem::path&, std::string_view)>;
[[nodiscard]] Status SeedCatalogue(const std::string& dataDir);
[[nodiscard]] Status SeedCatalogue(const std::string& dataDir, const FileWriter& writeWhole);

}  // namespace korvale
