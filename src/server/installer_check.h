#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "file_download.h"
#include "signature.h"

namespace korvale {

// The signature record of an installer (SignatureRecord) lies beside it: its
// URL + ".sig".
inline constexpr std::string_view kSignatureSuffix = ".sig";

// The check a downloaded installer must pass before it may ever run. Before
// the transfer it fetches the signature record from the installer's URL +
// ".sig" (no record, no download) and states the record's size as the
// download's limit; afterwards it verifies the file, read in pieces, against
// `key`. A missing, malformed or wrong signature fails it.
[[nodiscard]] DownloadCheck SignedInstallerCheck(PublicKey key);

}  // namespace korvale
