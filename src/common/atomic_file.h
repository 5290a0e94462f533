#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// Writes `bytes` to a temporary file beside `target`, flushes it to disk,
// renames it over `target` and flushes the folder, so that a crash or a full
// disk never leaves a half-written file. The error names the file and the
// reason and keeps the system's error number (see IsNoSpace).
[[nodiscard]] Status WriteFileAtomically(const std::filesystem::path& target,
                                         std::string_view bytes);

// The same for a file only its owner may read: the temporary file is created
// with mode 0600, so the bytes are never readable by others, not even briefly.
[[nodiscard]] Status WritePrivateFileAtomically(const std::filesystem::path& target,
                                                std::string_view bytes);

// Renames `from` over `to` in one step and flushes the folder of `to`, so
// that the new name survives a power cut.
[[nodiscard]] Status RenameDurably(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

// Whether a failure was for lack of room (a full disk or an exhausted quota).
[[nodiscard]] bool IsNoSpace(const Status& status);

// Whether `name` is the name of a temporary file of WriteFileAtomically.
[[nodiscard]] bool IsWriterTemporaryName(std::string_view name);

// Removes from `folder` the temporary files that WriteFileAtomically left
// behind when it was interrupted, once they are older than `age` (a younger
// one may belong to a write under way). Nothing else is touched. Returns how
// many were removed.
std::size_t RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                      std::chrono::seconds age = std::chrono::seconds(60));

// Whether something exists at `path`; errors count as "no".
[[nodiscard]] bool FileExists(const std::filesystem::path& path);

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace korvale
