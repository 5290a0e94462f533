#include "station_addresses.h"

#include <algorithm>

#include "stream_url.h"

namespace korvale {

std::vector<std::string> StationAddresses(const AltAddresses& alternatives,
                                          std::string_view stationId, std::string_view listUrl) {
    std::vector<std::string> addresses;
    const auto add = [&addresses](std::string_view url) {
        if (IsStreamUrl(url) &&
            std::find(addresses.begin(), addresses.end(), url) == addresses.end())
            addresses.emplace_back(url);
    };
    add(listUrl);
    if (const auto found = alternatives.find(stationId); found != alternatives.end()) {
        for (const auto& url : found->second)
            add(url);
    }
    return addresses;
}

}  // namespace korvale
