/*
 * Holds the alternative-address map behind a mutex, shared between the window and the playback
 * monitor's thread.
 */
#include "alt_address_book.h"

#include "station_addresses.h"

namespace korvale {

void AltAddressBook::Replace(AltAddresses addresses) {
    std::lock_guard lock(mutex_);
    addresses_ = std::move(addresses);
}

std::vector<std::string> AltAddressBook::For(const std::string& stationId) const {
    std::lock_guard lock(mutex_);
    const auto found = addresses_.find(stationId);
    // Returns a copy, so the caller keeps a stable list after the lock is released, even if
    // Replace runs next.
    return found == addresses_.end() ? std::vector<std::string>{} : found->second;
}

std::vector<std::string> AltAddressBook::Addresses(const std::string& stationId,
                                                   const std::string& listUrl) const {
    std::lock_guard lock(mutex_);
    return StationAddresses(addresses_, stationId, listUrl);
}

}  // namespace korvale
