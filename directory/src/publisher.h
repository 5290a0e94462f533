#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "catalogue_model.h"
#include "status.h"

namespace korvale::directory {

struct PublishReport {
    std::size_t written = 0;    // files created or replaced
    std::size_t unchanged = 0;  // files that already held the bytes
    std::size_t removed = 0;    // logos of stations no longer in the catalogue
};

// Writes the static files under `root`: the four lists (each with a gzip
// copy beside it, "<list>.gz"), a logo per station
// that has one, and the newest release's installer with its signature. Each
// file is written whole (temporary file, then rename), so a web server never
// serves half of one; a file that already holds its bytes is not touched, so
// publishing an unchanged catalogue keeps every file's date and the ETag a
// web server derives from it.
[[nodiscard]] Result<PublishReport> Publish(const Catalogue& catalogue,
                                            const std::optional<Release>& release,
                                            const std::filesystem::path& root);

}  // namespace korvale::directory
