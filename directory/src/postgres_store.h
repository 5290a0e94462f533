#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue_store.h"

namespace korvale::directory {

class PgConnection;

// The catalogue in a PostgreSQL database, for a directory that serves many
// listeners from several service instances. Each call borrows one of a few
// connections, so requests run side by side; a connection lost with the
// server is dropped and the next call connects anew, so an outage heals by
// itself once the server is back.
class PostgresStore final : public CatalogueStore {
  public:
    // `conninfo` is libpq's: "host=... dbname=..." or a postgresql:// address.
    explicit PostgresStore(std::string conninfo, std::size_t maxConnections = 8);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    // Connects and brings the schema up to date.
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
    using Work = std::function<Status(PgConnection&)>;
    // Runs `work` on a borrowed connection. When the connection turns out to
    // be lost (the server restarted since it was opened), the idle ones are
    // dropped too and the work runs once more on a fresh connection.
    Status WithConnection(const Work& work);
    Result<std::unique_ptr<PgConnection>> Borrow();
    void GiveBack(std::unique_ptr<PgConnection> connection);
    Status EnsureSchema(PgConnection& connection);

    std::string conninfo_;
    std::size_t maxConnections_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::size_t open_ = 0;  // idle and borrowed
    std::atomic<bool> schemaReady_{false};
};

}  // namespace korvale::directory
