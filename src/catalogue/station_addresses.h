#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alt_addresses.h"

namespace korvale {

// The addresses to try for a station, best first: the address its list row
// gives, then its alternatives in the order of the alternative list. Each
// address appears once (the first time), and only stream addresses are kept,
// as the lists come from the network. Empty when the station has none.
[[nodiscard]] std::vector<std::string> StationAddresses(const AltAddresses& alternatives,
                                                        std::string_view stationId,
                                                        std::string_view listUrl);
// The same for a station whose alternatives are already at hand.
[[nodiscard]] std::vector<std::string> StationAddresses(
    std::string_view listUrl, const std::vector<std::string>& alternatives);

}  // namespace korvale
