#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "catalogue_store.h"

namespace korvale::directory {

// The catalogue in one SQLite file: the engine for a single machine, with no
// server to install. Several processes may share the file; writers wait for
// each other instead of failing.
class SqliteStore final : public CatalogueStore {
  public:
    explicit SqliteStore(std::filesystem::path file);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Opens the file (creating it) and brings its schema up to date.
    [[nodiscard]] Status Open();

    Result<Catalogue> ReadCatalogue() override;
    Status ReplaceLists(const Catalogue& catalogue) override;
    Status PutLogo(std::int64_t stationId, std::string_view gif) override;
    Status AddRelease(const Release& release) override;
    Result<std::optional<Release>> NewestRelease() override;
    Result<std::optional<ReleaseInfo>> NewestReleaseInfo() override;
    Result<Account> IssueAccount() override;
    Result<bool> AccountKnown(const Account& account) override;
    Result<bool> RecordClient(const Account& account, std::string_view version,
                              std::string_view channel) override;

  private:
    struct Connection;
    // Opens the connection when there is none; the caller holds mutex_.
    Status EnsureOpenLocked();
    // Drops the connection after a failure so that the next call opens anew.
    template <class T>
    T Failed(T failure);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace korvale::directory
