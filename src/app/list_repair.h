#pragma once

#include <string>
#include <vector>

namespace korvale {

// Moves each damaged catalogue list of `dataDir` (the station, recommended,
// area and type lists) aside, so that the seeding puts the program's own copy
// in its place. One text for the listener per list (Chinese, naming the file
// and where the damaged one is kept); the reasons go to the log.
[[nodiscard]] std::vector<std::string> MoveDamagedListsAside(const std::string& dataDir);

}  // namespace korvale
