#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "alt_addresses.h"

namespace korvale {

// The alternative addresses in use. The window loads them at start and again
// after the synchronisation refreshed the list; the playback monitor reads
// them from its own thread when a station starts, so both see one copy.
class AltAddressBook final {
  public:
    AltAddressBook() = default;
    AltAddressBook(const AltAddressBook&) = delete;
    AltAddressBook& operator=(const AltAddressBook&) = delete;

    void Replace(AltAddresses addresses);
    // The station's alternatives in the list's order; empty when it has none.
    [[nodiscard]] std::vector<std::string> For(const std::string& stationId) const;
    // The list's address first, then the alternatives (see StationAddresses).
    [[nodiscard]] std::vector<std::string> Addresses(const std::string& stationId,
                                                     const std::string& listUrl) const;

  private:
    mutable std::mutex mutex_;
    AltAddresses addresses_;
};

}  // namespace korvale
