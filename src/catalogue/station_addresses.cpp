/*
 * Collects the stream addresses to try for a station, the list address ahead of its alternatives,
 * dropping non-stream and repeated entries.
 */
#include "station_addresses.h"

#include <algorithm>

#include "stream_url.h"

namespace korvale {

std::vector<std::string> StationAddresses(std::string_view listUrl,
                                          const std::vector<std::string>& alternatives) {
    std::vector<std::string> addresses;
    const auto add = [&addresses](std::string_view url) {
        // A linear search keeps the first occurrence in order; for list address u1 and
        // alternatives u2, u1, the result is u1, u2.
        if (IsStreamUrl(url) &&
            std::find(addresses.begin(), addresses.end(), url) == addresses.end())
            addresses.emplace_back(url);
    };
    add(listUrl);
    for (const auto& url : alternatives)
        add(url);
    return addresses;
}

std::vector<std::string> StationAddresses(const AltAddresses& alternatives,
                                          std::string_view stationId, std::string_view listUrl) {
    const auto found = alternatives.find(stationId);
    // An unknown station id gets no alternatives, leaving at most the list address.
    return StationAddresses(
        listUrl, found != alternatives.end() ? found->second : std::vector<std::string>{});
}

}  // namespace korvale
