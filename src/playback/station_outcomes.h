#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace korvale {

// What the playback monitor learns about a station's addresses, kept across
// runs by whoever implements it (the station health file). Called from the
// monitor's thread; implementations must be thread-safe.
class StationOutcomes {
  public:
    virtual ~StationOutcomes() = default;

    // The address that played last time, tried before the others; none when
    // the station never played or its address is no longer known.
    [[nodiscard]] virtual std::optional<std::string> AddressThatWorked(
        const std::string& stationId) = 0;
    // Audio started from `url`.
    virtual void Succeeded(const std::string& stationId, const std::string& url) = 0;
    // Every address of the station failed once in a row.
    virtual void Failed(const std::string& stationId) = 0;
};

}  // namespace korvale
