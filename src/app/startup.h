#pragma once

#include <string>

namespace korvale {

// The application title, as the task bar shows it.
inline constexpr const char* kApplicationTitle = "Korvale网络收音机";

struct StartupResult {
    std::string dataDir;  // ends in the separator
    std::string error;    // empty when the data folder is ready and seeded
};

// Computes the data folder from the platform's base path, creates it when it
// is missing and seeds the missing catalogue files.
[[nodiscard]] StartupResult PrepareDataFolder();

}  // namespace korvale
