#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "file_download.h"
#include "signature.h"

namespace korvale {

// The detached signature of an installer lies beside it: its URL + ".sig",
// kSignatureBytes raw bytes.
inline constexpr std::string_view kSignatureSuffix = ".sig";
// Answers larger than this are not a signature.
inline constexpr std::size_t kMaxSignatureBytes = 4096;

// The check a downloaded installer must pass before it may ever run: fetches
// the signature from the installer's URL + ".sig" and verifies the file
// against `key`. A missing, unreadable or wrong signature fails it.
[[nodiscard]] DownloadCheck SignedInstallerCheck(PublicKey key);

}  // namespace korvale
