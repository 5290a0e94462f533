#pragma once

#include <string>
#include <vector>

#include "status.h"

namespace korvale {

// The application title, as the task bar shows it.
inline constexpr const char* kApplicationTitle = "Korvale网络收音机";

// Computes the data folder from the platform's base path, creates it when it
// is missing, removes the temporary files of interrupted writes, moves damaged
// lists aside and seeds the missing catalogue files. The folder, ending in the
// separator, once it is ready and seeded; else the listener's text of what
// failed (Chinese, naming the folder or the file), the detail in the log.
// `notices` receives one text for each list that was repaired.
[[nodiscard]] Result<std::string> PrepareDataFolder(std::vector<std::string>& notices);
[[nodiscard]] Result<std::string> PrepareDataFolder();

}  // namespace korvale
