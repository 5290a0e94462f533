#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and
// renames it over `target`, so that a crash or a full disk never leaves a
// half-written file. The error names the file and the reason.
[[nodiscard]] Status WriteFileAtomically(const std::filesystem::path& target,
                                         std::string_view bytes);
// The same for a file that holds a secret: the temporary file is created
// readable and writable by its owner alone, and the target keeps that.
[[nodiscard]] Status WritePrivateFileAtomically(const std::filesystem::path& target,
                                                std::string_view bytes);

// Whether something exists at `path`; errors count as "no".
[[nodiscard]] bool FileExists(const std::filesystem::path& path);

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace korvale
