#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alt_addresses.h"
#include "status.h"

namespace korvale {

// Every address of one station, as the station list and the alternative list
// give them together.
struct StationAddresses {
    std::string id;
    std::string name;               // UTF-8; empty for an id that only the alternative list has
    bool inStationList = false;     // then urls.front() is the station list's address
    std::vector<std::string> urls;  // in order of preference, no address twice
};

struct StationLists {
    // The station list's order, then ids that only the alternative list has.
    std::vector<StationAddresses> stations;
    std::string notes;  // what the readers left out; empty when nothing
};

// Reads the station list (its id, name and url columns) and, when given, the
// alternative list. A file that cannot be read, or a station list without
// those columns, is an error naming the file.
[[nodiscard]] Result<StationLists> LoadStationLists(
    const std::filesystem::path& stationList, const std::optional<std::filesystem::path>& altList);

// Moves every station's first working address to the front; the others keep
// their order. `working[i][j]` says whether address j of station i works. A
// station with no working address is left as it is.
[[nodiscard]] std::vector<StationAddresses> PutFirstWorkingFirst(
    std::vector<StationAddresses> stations, const std::vector<std::vector<bool>>& working);

// The station list `stationListGbk` (as read from the file) with the url field
// of each station of `stations` set to its first address. Rows that do not
// change keep every byte; so do the header and the line ends.
[[nodiscard]] Result<std::string> WithStationUrls(std::string_view stationListGbk,
                                                  const std::vector<StationAddresses>& stations);

// The alternative list of `stations`: each station's addresses after the one
// the station list holds (all of them for a station not in the station list).
[[nodiscard]] AltAddresses AlternativesOf(const std::vector<StationAddresses>& stations);

}  // namespace korvale
