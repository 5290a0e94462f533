#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace korvale::test {

// One program start's synchronisation, run by the real worker against the
// directory at `address` with `data` as its data folder: the list flags it
// ended with (area, recommended, all stations), or nullopt when it did not
// finish within `patience`.
std::optional<std::vector<int>> RunProgramStart(const TempDir& data, const std::string& address,
                                                std::chrono::milliseconds patience);

}  // namespace korvale::test
