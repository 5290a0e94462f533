#pragma once

#include <string>

#include "status.h"

namespace korvale {

// The application title, as the task bar shows it.
inline constexpr const char* kApplicationTitle = "Korvale网络收音机";

// Computes the data folder from the platform's base path, creates it when it
// is missing and seeds the missing catalogue files. The folder, ending in the
// separator, once it is ready and seeded; else what failed, naming the folder.
[[nodiscard]] Result<std::string> PrepareDataFolder();

}  // namespace korvale
