#pragma once

#include <string>
#include <string_view>

namespace korvale::demo {

// A small GIF logo for a station: a disc on a background whose colours follow
// from the id, so every station looks different and the same id always gives
// the same bytes.
[[nodiscard]] std::string MakeStationLogoGif(std::string_view stationId, int size = 61);

}  // namespace korvale::demo
