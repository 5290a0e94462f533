#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "catalogue_model.h"
#include "status.h"

namespace korvale::directory {

// The catalogue database, whatever engine holds it. Every call may fail (the
// engine is gone, the disk is full); a failed call leaves nothing half done,
// and the next call tries the engine again, so an outage heals by itself.
// Implementations are safe to call from several threads.
class CatalogueStore {
  public:
    virtual ~CatalogueStore() = default;

    [[nodiscard]] virtual Result<Catalogue> ReadCatalogue() = 0;
    // Replaces areas, types, stations, the recommended order and the
    // alternative addresses in one transaction; logos and releases stay.
    [[nodiscard]] virtual Status ReplaceLists(const Catalogue& catalogue) = 0;
    [[nodiscard]] virtual Status PutLogo(std::int64_t stationId, std::string_view gif) = 0;
    [[nodiscard]] virtual Status AddRelease(const Release& release) = 0;
    // The newest release, with its bytes, for publishing; nothing when none.
    [[nodiscard]] virtual Result<std::optional<Release>> NewestRelease() = 0;
    [[nodiscard]] virtual Result<std::optional<ReleaseInfo>> NewestReleaseInfo() = 0;

    // A new account, unique across every service sharing the database.
    [[nodiscard]] virtual Result<Account> IssueAccount() = 0;
    [[nodiscard]] virtual Result<bool> AccountKnown(const Account& account) = 0;
    // Records the program version and channel a known account now runs;
    // false when the account is not known.
    [[nodiscard]] virtual Result<bool> RecordClient(const Account& account,
                                                    std::string_view version,
                                                    std::string_view channel) = 0;
};

}  // namespace korvale::directory
