/*
 * Keeps the directory's catalogue, releases and accounts in PostgreSQL behind a small pool of
 * connections. Every public call hands a lambda to WithConnection, which borrows a connection
 * through Borrow, runs the lambda and returns the connection through GiveBack. When a call's
 * connection proves lost, its lambda runs a second time, so each lambda resets whatever it fills.
 * Borrow and GiveBack share idle_, open_ and returned_ under mutex_, and open_ counts idle and
 * borrowed connections against maxConnections_. New connections run EnsureSchema until one run has
 * succeeded, and Open makes that happen at start.
 */
#include "postgres_store.h"

#include <array>

#include "account_ids.h"
#include "pg_connection.h"

namespace korvale::directory {
namespace sql {
// The schema's first step as SQL text; kMigrations points at it, and its index in that array is
// its step number minus one.
extern const std::string_view postgresql_001;
}  // namespace sql

namespace {

// The schema's steps in order; the database records the steps taken in
// korvale_schema.
const std::array<const std::string_view*, 1> kMigrations = {&sql::postgresql_001};

// Any fixed number: it names the lock that lets one service at a time bring
// the schema up to date when several start together.
constexpr std::int64_t kSchemaLock = 80206008;

// Runs `body` between `begin` and COMMIT; rolls back when anything fails.
template <class Body>
Status InTransaction(PgConnection& c, const char* begin, Body&& body) {
    // A failed BEGIN returns at once: no transaction was opened, so there is nothing to roll back.
    if (auto s = c.Script(begin); !s)
        return s;
    Status status = body();
    // COMMIT runs only after a successful body, and a failed COMMIT is then handled like a failed
    // body.
    if (status)
        status = c.Script("COMMIT");
    // ROLLBACK is skipped on a lost connection, which cannot carry it. Its own result is ignored,
    // so the caller sees the first error.
    if (!status && !c.Lost())
        (void)c.Script("ROLLBACK");
    return status;
}

}  // namespace

// A limit of 0 becomes 1. Otherwise, with no idle connection and open_ never below 0, Borrow's
// wait would never end.
PostgresStore::PostgresStore(std::string conninfo, std::size_t maxConnections)
    : conninfo_(std::move(conninfo)), maxConnections_(maxConnections == 0 ? 1 : maxConnections) {}

PostgresStore::~PostgresStore() = default;

Status PostgresStore::Open() {
    // The work does nothing. Open succeeds only if Borrow can connect and run EnsureSchema, and
    // the connection is then kept idle for the next call.
    return WithConnection([](PgConnection&) { return Status(); });
}

Result<std::unique_ptr<PgConnection>> PostgresStore::Borrow() {
    using R = Result<std::unique_ptr<PgConnection>>;
    {
        // Waits until a connection is idle or a new one fits under the limit, and GiveBack wakes
        // this wait. Example: with a limit of 8, eight borrowed and none idle, callers block here
        // until one is given back.
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [&] { return !idle_.empty() || open_ < maxConnections_; });
        // The most recently returned idle connection is reused first.
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return R(std::move(connection));
        }
        // The slot is counted before the lock is released, so callers connecting at the same time
        // cannot together pass the limit.
        ++open_;
    }
    // Connecting takes a round trip or a timeout: not under the lock.
    auto connected = PgConnection::Connect(conninfo_);
    Status status = connected.status();
    if (status) {
        // Issuing an account is the busiest write; a crash may lose the last
        // few issued, never corrupt the database, and a client whose account
        // was lost is still served. Catalogue changes ask for a full commit.
        status = (*connected)->Script("SET synchronous_commit TO off");
    }
    // Until one run succeeds, each new connection runs EnsureSchema. Several may run it at once;
    // the advisory lock and the recorded steps make the later runs find nothing to do.
    if (status && !schemaReady_)
        status = EnsureSchema(**connected);
    // On failure the counted slot is handed back, and one waiter is woken to try in its place.
    if (!status) {
        std::lock_guard lock(mutex_);
        --open_;
        returned_.notify_one();
        return R(status);
    }
    return connected;
}

void PostgresStore::GiveBack(std::unique_ptr<PgConnection> connection) {
    std::lock_guard lock(mutex_);
    // Only a connection that is present and not lost goes back to the idle list.
    if (connection && !connection->Lost()) {
        idle_.push_back(std::move(connection));
    } else {
        // Example: open_ 5 with 3 idle, when a lost one comes back, gives 5 - 1 - 3 = 1, the
        // connection still borrowed by another caller.
        --open_;
        // A lost connection means the server went away: those waiting idle
        // are lost as well.
        open_ -= idle_.size();
        idle_.clear();
    }
    // All waiters are woken, since dropping the idle list can free several slots at once.
    returned_.notify_all();
}

Status PostgresStore::WithConnection(const Work& work) {
    Status status;
    // At most two attempts are made. A second runs only when the first failed on a lost
    // connection, so a failing server costs one retry, not a loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto connection = Borrow();
        // A failed Borrow, whether from connecting or from the schema, is returned without a
        // retry.
        if (!connection)
            return connection.status();
        status = work(**connection);
        // Lost is read before GiveBack takes the connection. A failure on a live connection, such
        // as an SQL error, is not retried.
        const bool lost = !status && (*connection)->Lost();
        GiveBack(std::move(*connection));
        if (!lost)
            break;
    }
    return status;
}

Status PostgresStore::EnsureSchema(PgConnection& c) {
    const Status status = InTransaction(c, "BEGIN", [&]() -> Status {
        // The transaction-scoped advisory lock is held until COMMIT or ROLLBACK. A second service
        // starting at the same time waits here, then sees the steps the first one recorded.
        if (auto locked = c.Run("SELECT pg_advisory_xact_lock($1)", {kSchemaLock}); !locked)
            return locked.status();
        if (auto s =
                c.Script("CREATE TABLE IF NOT EXISTS korvale_schema (step integer PRIMARY KEY)");
            !s)
            return s;
        // The highest recorded step, or 0 for an empty table, is how many entries of kMigrations
        // have already run.
        auto taken = c.Run("SELECT coalesce(max(step), 0) FROM korvale_schema");
        if (!taken)
            return taken.status();
        // Example: with one entry, a recorded 0 runs kMigrations[0] and records step 1, while a
        // recorded 1 or more runs nothing.
        for (auto step = static_cast<std::size_t>(taken->Int(0, 0)); step < kMigrations.size();
             ++step) {
            if (auto s = c.Script(std::string(*kMigrations[step])); !s)
                return s;
            // The step is recorded in the same transaction as its SQL, so a failure undoes both
            // and the step runs again next time.
            if (auto s = c.Run("INSERT INTO korvale_schema(step) VALUES($1)",
                               {static_cast<std::int64_t>(step + 1)});
                !s)
                return s.status();
        }
        return {};
    });
    // Set only after the commit succeeded, so a failed run is tried again on the next new
    // connection.
    if (status)
        schemaReady_ = true;
    return status;
}

Result<Catalogue> PostgresStore::ReadCatalogue() {
    Catalogue catalogue;
    const Status status = WithConnection([&](PgConnection& c) {
        // Cleared because a retry after a lost connection would otherwise append to the rows of
        // the first attempt.
        catalogue = {};
        // One snapshot, so the lists agree with each other.
        return InTransaction(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&]() -> Status {
            // Ordered by position, which ReplaceLists sets from the input order, with id breaking
            // ties.
            auto areas = c.Run("SELECT id, name, name_en, parent FROM areas ORDER BY position, id");
            if (!areas)
                return areas.status();
            for (int r = 0; r < areas->Count(); ++r)
                catalogue.areas.push_back(
                    {areas->Int(r, 0), areas->Text(r, 1), areas->Text(r, 2), areas->Int(r, 3)});
            auto types = c.Run("SELECT id, name, name_en FROM station_types ORDER BY id");
            if (!types)
                return types.status();
            for (int r = 0; r < types->Count(); ++r)
                catalogue.types.push_back({types->Int(r, 0), types->Text(r, 1), types->Text(r, 2)});
            auto stations = c.Run(
                "SELECT id, name, name_en, type, area, url, type_d, user_num, coderate, "
                "samprate, dyn_area FROM stations ORDER BY position, id");
            if (!stations)
                return stations.status();
            const auto& s = *stations;
            for (int r = 0; r < s.Count(); ++r)
                catalogue.stations.push_back({s.Int(r, 0), s.Text(r, 1), s.Text(r, 2), s.Int(r, 3),
                                              s.Int(r, 4), s.Text(r, 5), s.Int(r, 6), s.Int(r, 7),
                                              s.Int(r, 8), s.Int(r, 9), s.Int(r, 10)});
            auto recommended =
                c.Run("SELECT station_id FROM recommended ORDER BY position, station_id");
            if (!recommended)
                return recommended.status();
            for (int r = 0; r < recommended->Count(); ++r)
                catalogue.recommended.push_back(recommended->Int(r, 0));
            // The join drops alternative addresses of stations missing from the stations table.
            // The rest are ordered by their station's position, then by their own.
            auto alt = c.Run(
                "SELECT a.station_id, a.url FROM alt_urls a JOIN stations s ON s.id = "
                "a.station_id ORDER BY s.position, a.station_id, a.position");
            if (!alt)
                return alt.status();
            for (int r = 0; r < alt->Count(); ++r)
                catalogue.altUrls.emplace_back(alt->Int(r, 0), alt->Text(r, 1));
            auto logos = c.Run("SELECT station_id, gif FROM logos ORDER BY station_id");
            if (!logos)
                return logos.status();
            // Logos are keyed by station id with no join, so a logo stays listed after its station
            // has left the lists.
            for (int r = 0; r < logos->Count(); ++r)
                catalogue.logos[logos->Int(r, 0)] = logos->Bytes(r, 1);
            return {};
        });
    });
    if (!status)
        return Result<Catalogue>(status);
    return catalogue;
}

Status PostgresStore::ReplaceLists(const Catalogue& catalogue) {
    return WithConnection([&](PgConnection& c) {
        return InTransaction(c, "BEGIN", [&]() -> Status {
            // SET LOCAL turns full commits back on for this transaction only, overriding the
            // session setting made in Borrow. Logos, releases and accounts are not deleted.
            if (auto s = c.Script("SET LOCAL synchronous_commit TO on; "
                                  "DELETE FROM alt_urls; DELETE FROM recommended; "
                                  "DELETE FROM stations; DELETE FROM areas; "
                                  "DELETE FROM station_types;");
                !s)
                return s;
            // All rows are gathered first and sent by RunMany. Any failure rolls back the
            // deletions too, which leaves the old lists in place.
            std::vector<PgStatement> rows;
            // Positions count from 0 in each table's input order, so ReadCatalogue returns the
            // lists in the order given.
            std::int64_t position = 0;
            for (const auto& a : catalogue.areas)
                rows.push_back(
                    {"INSERT INTO areas(id, name, name_en, parent, position) "
                     "VALUES($1, $2, $3, $4, $5)",
                     {a.id, a.name, a.nameEn, a.parent, position++}});
            // Types carry no position; they read back in id order.
            for (const auto& t : catalogue.types)
                rows.push_back({"INSERT INTO station_types(id, name, name_en) VALUES($1, $2, $3)",
                                {t.id, t.name, t.nameEn}});
            position = 0;
            for (const auto& st : catalogue.stations)
                rows.push_back(
                    {"INSERT INTO stations(id, name, name_en, type, area, url, type_d, "
                     "user_num, coderate, samprate, dyn_area, position) "
                     "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
                     {st.id, st.name, st.nameEn, st.type, st.area, st.url, st.typeD, st.userNum,
                      st.codeRate, st.sampRate, st.dynArea, position++}});
            position = 0;
            for (const auto id : catalogue.recommended)
                rows.push_back({"INSERT INTO recommended(station_id, position) VALUES($1, $2)",
                                {id, position++}});
            position = 0;
            // One counter runs across the addresses of all stations. A duplicate skipped by ON
            // CONFLICT still uses up a position, which leaves a gap but keeps the order.
            for (const auto& [id, url] : catalogue.altUrls)
                rows.push_back(
                    {"INSERT INTO alt_urls(station_id, url, position) "
                     "VALUES($1, $2, $3) ON CONFLICT DO NOTHING",
                     {id, url, position++}});
            return c.RunMany(rows);
        });
    });
}

Status PostgresStore::PutLogo(std::int64_t stationId, std::string_view gif) {
    return WithConnection([&](PgConnection& c) {
        // Upsert: a second logo for the same station replaces the first.
        return c
            .Run(
                "INSERT INTO logos(station_id, gif) VALUES($1, $2) "
                "ON CONFLICT (station_id) DO UPDATE SET gif = excluded.gif",
                {stationId, PgParam::Bytes(gif)})
            .status();
    });
}

Status PostgresStore::AddRelease(const Release& release) {
    return WithConnection([&](PgConnection& c) {
        // Adding a version that is already stored replaces its file name, installer and signature.
        return c
            .Run(
                "INSERT INTO releases(version, file_name, installer, signature) "
                "VALUES($1, $2, $3, $4) ON CONFLICT (version) DO UPDATE SET "
                "file_name = excluded.file_name, installer = excluded.installer, "
                "signature = excluded.signature",
                {release.version, release.fileName, PgParam::Bytes(release.installer),
                 PgParam::Bytes(release.signature)})
            .status();
    });
}

Result<std::optional<Release>> PostgresStore::NewestRelease() {
    std::optional<Release> newest;
    const Status status = WithConnection([&](PgConnection& c) {
        // The highest version wins, and an empty table yields no rows.
        auto rows = c.Run(
            "SELECT version, file_name, installer, signature FROM releases "
            "ORDER BY version DESC LIMIT 1");
        if (!rows)
            return rows.status();
        // Reset so that a retry starts from nothing.
        newest.reset();
        if (rows->Count() > 0)
            newest =
                Release{rows->Int(0, 0), rows->Text(0, 1), rows->Bytes(0, 2), rows->Bytes(0, 3)};
        return Status();
    });
    if (!status)
        return Result<std::optional<Release>>(status);
    return newest;
}

Result<std::optional<ReleaseInfo>> PostgresStore::NewestReleaseInfo() {
    std::optional<ReleaseInfo> newest;
    const Status status = WithConnection([&](PgConnection& c) {
        // Reads only the version and file name, not the installer or signature bytes.
        auto rows = c.Run("SELECT version, file_name FROM releases ORDER BY version DESC LIMIT 1");
        if (!rows)
            return rows.status();
        newest.reset();
        if (rows->Count() > 0)
            newest = ReleaseInfo{rows->Int(0, 0), rows->Text(0, 1)};
        return Status();
    });
    if (!status)
        return Result<std::optional<ReleaseInfo>>(status);
    return newest;
}

Result<Account> PostgresStore::IssueAccount() {
    Account account;
    const Status status = WithConnection([&](PgConnection& c) {
        // A new password is drawn on each attempt, inside the work, so a retry inserts its row
        // with a fresh password.
        account.password = NewAccountPassword();
        auto rows =
            c.Run("INSERT INTO accounts(password) VALUES($1) RETURNING number", {account.password});
        if (!rows)
            return rows.status();
        account.userId = UserIdOf(rows->Int(0, 0));
        return Status();
    });
    if (!status)
        return Result<Account>(status);
    return account;
}

Result<bool> PostgresStore::AccountKnown(const Account& account) {
    const auto number = AccountNumberOf(account.userId);
    // A user id whose number is 0 is answered false with no query.
    if (number == 0)
        return false;
    bool known = false;
    const Status status = WithConnection([&](PgConnection& c) {
        auto rows = c.Run("SELECT password FROM accounts WHERE number = $1", {number});
        if (!rows)
            return rows.status();
        // The account counts as known only when the row exists and its stored password equals the
        // given one exactly.
        known = rows->Count() > 0 && rows->Text(0, 0) == account.password;
        return Status();
    });
    if (!status)
        return Result<bool>(status);
    return known;
}

Result<bool> PostgresStore::RecordClient(const Account& account, std::string_view version,
                                         std::string_view channel) {
    const auto number = AccountNumberOf(account.userId);
    if (number == 0)
        return false;
    bool recorded = false;
    const Status status = WithConnection([&](PgConnection& c) {
        // Number and password must both match. RETURNING gives one row per updated account, so an
        // empty result means an unknown account or a wrong password, and the call returns false.
        auto rows = c.Run(
            "UPDATE accounts SET version = $1, channel = $2 WHERE number = $3 AND password = $4 "
            "RETURNING number",
            {version, channel, number, account.password});
        if (!rows)
            return rows.status();
        recorded = rows->Count() > 0;
        return Status();
    });
    if (!status)
        return Result<bool>(status);
    return recorded;
}

}  // namespace korvale::directory
