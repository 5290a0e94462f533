/*
 * SqliteStore keeps the lists, logos, releases and accounts in one SQLite file through a single
 * connection that is opened lazily and guarded by mutex_. Every public method locks the mutex,
 * calls EnsureOpenLocked to open and migrate the file when there is no connection, and then runs
 * its SQL through Connection's helpers. When a call fails after the file is open, Failed drops the
 * connection, so the next call reopens the file and checks the schema again. Reads and writes that
 * span several tables run in one transaction and roll back on any error.
 */
#include "sqlite_store.h"

#include <array>
#include <cstdio>
#include <string>

#include <sqlite3.h>

#include "account_ids.h"
#include "c_handle.h"

namespace korvale::directory {
namespace sql {
// Runs as migration step 0 through sqlite3_exec, so the script may hold several statements; it
// runs inside EnsureOpenLocked's transaction.
extern const std::string_view sqlite_001;
}  // namespace sql

namespace {

using Statement = CHandle<sqlite3_stmt, sqlite3_finalize>;

// The schema's steps in order; a database remembers in user_version how many
// it has taken.
const std::array<const std::string_view*, 1> kMigrations = {&sql::sqlite_001};

// Passed to sqlite3_busy_timeout: a locked database is retried for up to 10 seconds before
// SQLITE_BUSY is reported.
constexpr int kBusyWaitMs = 10000;

// Reads the column as a blob so the stored bytes come back unconverted, which suits both text and
// GIF data. A NULL column gives a null pointer and so an empty string; the pointer is fetched
// before the size, as SQLite requires.
std::string Text(sqlite3_stmt* statement, int column) {
    const auto* bytes = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
}

}  // namespace

// Owns one sqlite3 handle, which sqlite3_close_v2 closes on destruction; the helpers turn SQLite
// result codes into a Status.
struct SqliteStore::Connection {
    CHandle<sqlite3, sqlite3_close_v2> db;

    Status Error(std::string_view what) const {
        // sqlite3_errmsg describes the latest failure on this connection, so Error must be called
        // straight after the failing call.
        return Status::Error(std::string(what) + ": " + sqlite3_errmsg(db.get()));
    }

    // sqlite3_exec runs every statement in sql in turn. The error message starts with the SQL text
    // itself.
    Status Exec(const char* sql) const {
        if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return Error(sql);
        return {};
    }

    Result<Statement> Prepare(std::string_view sql) const {
        sqlite3_stmt* raw = nullptr;
        // Passing the length means sql need not end in a NUL; only the first statement in it is
        // compiled.
        if (sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
            SQLITE_OK)
            return Result<Statement>(Error(sql));
        return Statement(raw);
    }

    // Runs a statement that returns no rows.
    Status Run(sqlite3_stmt* statement) const {
        // SQLITE_ROW counts as success so that a statement with RETURNING, already stepped once,
        // can be finished here. The statement is not reset, so callers reset it before reusing it.
        const int code = sqlite3_step(statement);
        if (code != SQLITE_DONE && code != SQLITE_ROW)
            return Error(sqlite3_sql(statement));
        return {};
    }
};

namespace {

void Bind(sqlite3_stmt* s, int index, std::int64_t value) {
    sqlite3_bind_int64(s, index, value);
}
void Bind(sqlite3_stmt* s, int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view may point at a temporary.
    // Bind return codes are not checked.
    sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}
void BindBlob(sqlite3_stmt* s, int index, std::string_view value) {
    sqlite3_bind_blob(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Only stores the path; the file is first touched by Open or by the first call.
SqliteStore::SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}

SqliteStore::~SqliteStore() = default;

template <class T>
T SqliteStore::Failed(T failure) {
    // sqlite3_close_v2 puts off the real close until statements still alive in the caller's scope
    // are finalized, and closing discards any open transaction.
    connection_.reset();
    return failure;
}

Status SqliteStore::Open() {
    std::lock_guard lock(mutex_);
    return EnsureOpenLocked();
}

// Builds the connection in a local and moves it into connection_ only after COMMIT. Any early
// return therefore closes the file and leaves connection_ empty, so the next call retries.
Status SqliteStore::EnsureOpenLocked() {
    if (connection_)
        return {};
    auto connection = std::make_unique<Connection>();
    sqlite3* raw = nullptr;
    // CREATE makes an empty file when none exists, which then reads user_version 0 and takes every
    // migration. FULLMUTEX also serializes use inside SQLite.
    const int code = sqlite3_open_v2(
        file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // Kept even on failure, because sqlite3_open_v2 can return a handle that must still be closed.
    // For the same reason the message comes from sqlite3_errstr(code).
    connection->db.reset(raw);
    if (code != SQLITE_OK)
        return Status::Error("cannot open " + file_.string() + ": " + sqlite3_errstr(code));
    // Also covers BEGIN IMMEDIATE below, so a second process opening at the same moment waits
    // instead of failing.
    sqlite3_busy_timeout(raw, kBusyWaitMs);
    if (auto s = connection->Exec("PRAGMA journal_mode=WAL"); !s)
        return s;
    // With the write-ahead log, NORMAL syncs at checkpoints instead of every
    // commit: a power cut may lose the last accounts issued, never corrupt
    // the file, and a client whose account was lost is still served.
    if (auto s = connection->Exec("PRAGMA synchronous=NORMAL"); !s)
        return s;
    // foreign_keys is a per-connection setting, so it is set on every open.
    if (auto s = connection->Exec("PRAGMA foreign_keys=ON"); !s)
        return s;

    // Bring the schema up to date, one step per transaction; a second
    // process starting at the same time waits on the write lock and then
    // finds the steps taken.
    if (auto s = connection->Exec("BEGIN IMMEDIATE"); !s)
        return s;
    auto version = connection->Prepare("PRAGMA user_version");
    if (!version || sqlite3_step(version->get()) != SQLITE_ROW) {
        (void)connection->Exec("ROLLBACK");
        return connection->Error("cannot read the schema version of " + file_.string());
    }
    // Example: a new file reads 0, so step 0 runs sqlite_001 and marks user_version=1; the next
    // open reads 1 and runs nothing. A file at a version above kMigrations.size() runs nothing and
    // opens as it is.
    const auto taken = static_cast<std::size_t>(sqlite3_column_int64(version->get(), 0));
    version.value().reset();
    for (std::size_t step = taken; step < kMigrations.size(); ++step) {
        const std::string script(*kMigrations[step]);
        // The mark runs in the same transaction as its script, so a step and its version number
        // are committed or lost together.
        const std::string mark = "PRAGMA user_version=" + std::to_string(step + 1);
        if (auto s = connection->Exec(script.c_str()); !s) {
            (void)connection->Exec("ROLLBACK");
            return s;
        }
        if (auto s = connection->Exec(mark.c_str()); !s) {
            (void)connection->Exec("ROLLBACK");
            return s;
        }
    }
    if (auto s = connection->Exec("COMMIT"); !s) {
        (void)connection->Exec("ROLLBACK");
        return s;
    }
    connection_ = std::move(connection);
    return {};
}

Result<Catalogue> SqliteStore::ReadCatalogue() {
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return Result<Catalogue>(s);
    auto& c = *connection_;
    // One read transaction, so the lists agree with each other.
    if (auto s = c.Exec("BEGIN"); !s)
        return Failed(Result<Catalogue>(s));
    Catalogue catalogue;
    // Steps until SQLITE_ROW stops; any code other than SQLITE_DONE is an error. The statement is
    // finalized when the lambda returns.
    auto query = [&](std::string_view sql, auto&& row) -> Status {
        auto statement = c.Prepare(sql);
        if (!statement)
            return statement.status();
        int code;
        while ((code = sqlite3_step(statement->get())) == SQLITE_ROW)
            row(statement->get());
        if (code != SQLITE_DONE)
            return c.Error(sql);
        return {};
    };
    // Each query runs only while status is still good, so the first failure is the one reported.
    Status status = query(
        "SELECT id, name, name_en, parent FROM areas ORDER BY position, id", [&](sqlite3_stmt* s) {
            catalogue.areas.push_back(
                {sqlite3_column_int64(s, 0), Text(s, 1), Text(s, 2), sqlite3_column_int64(s, 3)});
        });
    if (status)
        status =
            query("SELECT id, name, name_en FROM station_types ORDER BY id", [&](sqlite3_stmt* s) {
                catalogue.types.push_back({sqlite3_column_int64(s, 0), Text(s, 1), Text(s, 2)});
            });
    if (status)
        status = query(
            "SELECT id, name, name_en, type, area, url, type_d, user_num, coderate, samprate, "
            "dyn_area FROM stations ORDER BY position, id",
            [&](sqlite3_stmt* s) {
                Station station;
                station.id = sqlite3_column_int64(s, 0);
                station.name = Text(s, 1);
                station.nameEn = Text(s, 2);
                station.type = sqlite3_column_int64(s, 3);
                station.area = sqlite3_column_int64(s, 4);
                station.url = Text(s, 5);
                station.typeD = sqlite3_column_int64(s, 6);
                station.userNum = sqlite3_column_int64(s, 7);
                station.codeRate = sqlite3_column_int64(s, 8);
                station.sampRate = sqlite3_column_int64(s, 9);
                station.dynArea = sqlite3_column_int64(s, 10);
                catalogue.stations.push_back(std::move(station));
            });
    if (status)
        status = query(
            "SELECT station_id FROM recommended ORDER BY position, station_id",
            [&](sqlite3_stmt* s) { catalogue.recommended.push_back(sqlite3_column_int64(s, 0)); });
    // Groups the alternative addresses in station order. The join leaves out addresses whose
    // station row is missing.
    if (status)
        status = query(
            "SELECT a.station_id, a.url FROM alt_urls a JOIN stations s ON s.id = a.station_id "
            "ORDER BY s.position, a.station_id, a.position",
            [&](sqlite3_stmt* s) {
                catalogue.altUrls.emplace_back(sqlite3_column_int64(s, 0), Text(s, 1));
            });
    if (status)
        status = query(
            "SELECT station_id, gif FROM logos ORDER BY station_id",
            [&](sqlite3_stmt* s) { catalogue.logos[sqlite3_column_int64(s, 0)] = Text(s, 1); });
    // COMMIT is tried even after a failure, but its error replaces status only when the queries
    // succeeded. The ROLLBACK below then ends any transaction still open, and its own error is
    // ignored.
    if (auto s = c.Exec("COMMIT"); status && !s)
        status = s;
    if (!status) {
        (void)c.Exec("ROLLBACK");
        return Failed(Result<Catalogue>(status));
    }
    return catalogue;
}

// Empties and refills the list tables in one transaction, so readers see either the old lists or
// the new ones. Logos, releases and accounts are not touched.
Status SqliteStore::ReplaceLists(const Catalogue& catalogue) {
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return s;
    auto& c = *connection_;
    // IMMEDIATE takes the write lock at the start, waiting for up to kBusyWaitMs behind other
    // writers.
    if (auto s = c.Exec("BEGIN IMMEDIATE"); !s)
        return Failed(s);
    // Prepares one statement per table and resets it before each row. Every index is bound again
    // on each row, so no value carries over. position counts rows from 0 in input order.
    auto insertAll = [&](std::string_view sql, const auto& rows, auto&& bind) -> Status {
        auto statement = c.Prepare(sql);
        if (!statement)
            return statement.status();
        std::int64_t position = 0;
        for (const auto& row : rows) {
            sqlite3_reset(statement->get());
            bind(statement->get(), row, position++);
            if (auto s = c.Run(statement->get()); !s)
                return s;
        }
        return {};
    };
    Status status = c.Exec(
        "DELETE FROM alt_urls; DELETE FROM recommended; DELETE FROM stations; "
        "DELETE FROM areas; DELETE FROM station_types;");
    if (status)
        status = insertAll(
            "INSERT INTO areas(id, name, name_en, parent, position) "
            "VALUES(?, ?, ?, ?, ?)",
            catalogue.areas, [](sqlite3_stmt* s, const Area& a, std::int64_t p) {
                Bind(s, 1, a.id);
                Bind(s, 2, a.name);
                Bind(s, 3, a.nameEn);
                Bind(s, 4, a.parent);
                Bind(s, 5, p);
            });
    if (status)
        status =
            insertAll("INSERT INTO station_types(id, name, name_en) VALUES(?, ?, ?)",
                      catalogue.types, [](sqlite3_stmt* s, const StationType& t, std::int64_t) {
                          Bind(s, 1, t.id);
                          Bind(s, 2, t.name);
                          Bind(s, 3, t.nameEn);
                      });
    if (status)
        status = insertAll(
            "INSERT INTO stations(id, name, name_en, type, area, url, type_d, user_num, "
            "coderate, samprate, dyn_area, position) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            catalogue.stations, [](sqlite3_stmt* s, const Station& st, std::int64_t p) {
                Bind(s, 1, st.id);
                Bind(s, 2, st.name);
                Bind(s, 3, st.nameEn);
                Bind(s, 4, st.type);
                Bind(s, 5, st.area);
                Bind(s, 6, st.url);
                Bind(s, 7, st.typeD);
                Bind(s, 8, st.userNum);
                Bind(s, 9, st.codeRate);
                Bind(s, 10, st.sampRate);
                Bind(s, 11, st.dynArea);
                Bind(s, 12, p);
            });
    if (status)
        status =
            insertAll("INSERT INTO recommended(station_id, position) VALUES(?, ?)",
                      catalogue.recommended, [](sqlite3_stmt* s, std::int64_t id, std::int64_t p) {
                          Bind(s, 1, id);
                          Bind(s, 2, p);
                      });
    if (status)
        status = insertAll(
            "INSERT OR IGNORE INTO alt_urls(station_id, url, position) "
            "VALUES(?, ?, ?)",
            catalogue.altUrls, [](sqlite3_stmt* s, const auto& alt, std::int64_t p) {
                Bind(s, 1, alt.first);
                // Wrapping the value in string_view picks the text overload of Bind.
                Bind(s, 2, std::string_view(alt.second));
                Bind(s, 3, p);
            });
    if (status)
        status = c.Exec("COMMIT");
    if (!status) {
        (void)c.Exec("ROLLBACK");
        return Failed(status);
    }
    return {};
}

// Runs on its own in autocommit mode. OR REPLACE deletes any row the new one conflicts with; the
// GIF is stored as a blob, so Text returns its bytes exactly.
Status SqliteStore::PutLogo(std::int64_t stationId, std::string_view gif) {
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return s;
    auto statement =
        connection_->Prepare("INSERT OR REPLACE INTO logos(station_id, gif) VALUES(?, ?)");
    if (!statement)
        return Failed(statement.status());
    Bind(statement->get(), 1, stationId);
    BindBlob(statement->get(), 2, gif);
    if (auto s = connection_->Run(statement->get()); !s)
        return Failed(s);
    return {};
}

Status SqliteStore::AddRelease(const Release& release) {
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return s;
    auto statement = connection_->Prepare(
        "INSERT OR REPLACE INTO releases(version, file_name, installer, signature) "
        "VALUES(?, ?, ?, ?)");
    if (!statement)
        return Failed(statement.status());
    Bind(statement->get(), 1, release.version);
    Bind(statement->get(), 2, release.fileName);
    BindBlob(statement->get(), 3, release.installer);
    BindBlob(statement->get(), 4, release.signature);
    if (auto s = connection_->Run(statement->get()); !s)
        return Failed(s);
    return {};
}

// Only the highest version is read. An empty table gives an empty optional, not an error.
Result<std::optional<Release>> SqliteStore::NewestRelease() {
    using R = Result<std::optional<Release>>;
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return R(s);
    auto statement = connection_->Prepare(
        "SELECT version, file_name, installer, signature FROM releases "
        "ORDER BY version DESC LIMIT 1");
    if (!statement)
        return Failed(R(statement.status()));
    const int code = sqlite3_step(statement->get());
    if (code == SQLITE_DONE)
        return R(std::optional<Release>());
    if (code != SQLITE_ROW)
        return Failed(R(connection_->Error("cannot read the releases")));
    auto* s = statement->get();
    return R(std::optional<Release>(
        Release{sqlite3_column_int64(s, 0), Text(s, 1), Text(s, 2), Text(s, 3)}));
}

Result<std::optional<ReleaseInfo>> SqliteStore::NewestReleaseInfo() {
    using R = Result<std::optional<ReleaseInfo>>;
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return R(s);
    // The same row as NewestRelease, but the installer and signature blobs are never read.
    auto statement = connection_->Prepare(
        "SELECT version, file_name FROM releases ORDER BY version DESC LIMIT 1");
    if (!statement)
        return Failed(R(statement.status()));
    const int code = sqlite3_step(statement->get());
    if (code == SQLITE_DONE)
        return R(std::optional<ReleaseInfo>());
    if (code != SQLITE_ROW)
        return Failed(R(connection_->Error("cannot read the releases")));
    return R(std::optional<ReleaseInfo>(
        ReleaseInfo{sqlite3_column_int64(statement->get(), 0), Text(statement->get(), 1)}));
}

Result<Account> SqliteStore::IssueAccount() {
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return Result<Account>(s);
    // The database assigns the account number, and RETURNING hands it back in the first step's
    // row.
    auto statement =
        connection_->Prepare("INSERT INTO accounts(password) VALUES(?) RETURNING number");
    if (!statement)
        return Failed(Result<Account>(statement.status()));
    Account account;
    account.password = NewAccountPassword();
    Bind(statement->get(), 1, account.password);
    if (sqlite3_step(statement->get()) != SQLITE_ROW)
        return Failed(Result<Account>(connection_->Error("cannot issue an account")));
    account.userId = UserIdOf(sqlite3_column_int64(statement->get(), 0));
    // Steps once more so the statement reaches SQLITE_DONE before it is finalized.
    if (auto s = connection_->Run(statement->get()); !s)
        return Failed(Result<Account>(s));
    return account;
}

Result<bool> SqliteStore::AccountKnown(const Account& account) {
    const auto number = AccountNumberOf(account.userId);
    // A user id that maps to no number is answered false at once, without opening the database.
    if (number == 0)
        return false;
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return Result<bool>(s);
    auto statement = connection_->Prepare("SELECT password FROM accounts WHERE number = ?");
    if (!statement)
        return Failed(Result<bool>(statement.status()));
    Bind(statement->get(), 1, number);
    const int code = sqlite3_step(statement->get());
    if (code == SQLITE_DONE)
        return false;
    if (code != SQLITE_ROW)
        return Failed(Result<bool>(connection_->Error("cannot read the accounts")));
    // An unknown number gives false, as does a stored password that differs in any byte.
    return Text(statement->get(), 0) == account.password;
}

Result<bool> SqliteStore::RecordClient(const Account& account, std::string_view version,
                                       std::string_view channel) {
    const auto number = AccountNumberOf(account.userId);
    if (number == 0)
        return false;
    std::lock_guard lock(mutex_);
    if (auto s = EnsureOpenLocked(); !s)
        return Result<bool>(s);
    auto statement = connection_->Prepare(
        "UPDATE accounts SET version = ?, channel = ? WHERE number = ? AND password = ?");
    if (!statement)
        return Failed(Result<bool>(statement.status()));
    Bind(statement->get(), 1, version);
    Bind(statement->get(), 2, channel);
    Bind(statement->get(), 3, number);
    Bind(statement->get(), 4, account.password);
    if (auto s = connection_->Run(statement->get()); !s)
        return Failed(Result<bool>(s));
    // sqlite3_changes counts the rows changed by the latest statement; the held mutex keeps any
    // other statement from running in between.
    return sqlite3_changes(connection_->db.get()) > 0;
}

}  // namespace korvale::directory
