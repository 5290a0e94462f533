// The catalogue store on a real PostgreSQL cluster.

#include "postgres_store.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "pg_connection.h"
#include "postgres_cluster.h"
#include "publisher.h"
#include "seed_import.h"
#include "sqlite_store.h"
#include "store_choice.h"
#include "store_contract.h"
#include "temp_dir.h"

namespace korvale::directory {
namespace {

namespace fs = std::filesystem;

// Bytes no text column would keep: a zero, high bytes, a backslash.
const std::string kBinary("GIF\0\xff\x80\\x", 8);

using PostgresStoreTest = test::PostgresDatabaseTest;

// The first store is destroyed at the closing brace, and a new one reads back, so every value
// checked comes from the database.
TEST_F(PostgresStoreTest, ListsLogosAndReleasesComeBackAsStoredThroughAnotherStore) {
    {
        PostgresStore store(conninfo);
        ASSERT_TRUE(store.Open());
        ASSERT_TRUE(store.ReplaceLists(SmallCatalogue()));
        ASSERT_TRUE(store.PutLogo(100001, "old"));
        // The second logo for the same station replaces the first; later only one logo, the binary
        // one, is found.
        ASSERT_TRUE(store.PutLogo(100001, kBinary));
        // Releases are added newest first, so NewestRelease returning 7003 shows it picks by
        // version, not by the order of adding.
        ASSERT_TRUE(store.AddRelease({7003, "setup-7003.exe", kBinary, "sig3"}));
        ASSERT_TRUE(store.AddRelease({7002, "setup-7002.exe", "old", "sig2"}));
    }
    PostgresStore store(conninfo);
    auto read = store.ReadCatalogue();
    ASSERT_TRUE(read) << read.message();
    ASSERT_EQ(read->stations.size(), 2u);
    EXPECT_EQ(read->stations[0].id, 100002);  // the stored order, not the id order
    EXPECT_EQ(read->stations[1].nameEn, "");
    EXPECT_EQ(read->stations[1].sampRate, 273);
    EXPECT_EQ(read->stations[1].dynArea, 1002);
    EXPECT_EQ(read->areas[1].name, "美国");
    EXPECT_EQ(read->areas[1].parent, 2036);
    EXPECT_EQ(read->types.at(0).nameEn, "Music");
    EXPECT_EQ(read->recommended, std::vector<std::int64_t>{100001});
    const std::vector<std::pair<std::int64_t, std::string>> alt = {
        {100002, "http://h/2b"}, {100002, "http://h/2a"}, {100001, "http://h/1b"}};
    // Addresses come back in their stored order, with repeated station ids kept as separate
    // entries.
    EXPECT_EQ(read->altUrls, alt);
    EXPECT_EQ(read->logos.at(100001), kBinary);

    auto newest = store.NewestRelease();
    ASSERT_TRUE(newest) << newest.message();
    // The outer check is whether the query worked; the inner one is whether any release exists.
    ASSERT_TRUE(newest->has_value());
    EXPECT_EQ((*newest)->fileName, "setup-7003.exe");
    // The installer's zero, high bytes and backslash survive the round trip unchanged.
    EXPECT_EQ((*newest)->installer, kBinary);
    EXPECT_EQ((*newest)->signature, "sig3");
    auto info = store.NewestReleaseInfo();
    ASSERT_TRUE(info && info->has_value());
    EXPECT_EQ((*info)->version, 7003);

    // Replacing the lists drops what left, with its recommendation and
    // addresses; logos and releases stay.
    auto smaller = SmallCatalogue();
    smaller.stations.pop_back();
    smaller.recommended.clear();
    smaller.altUrls.pop_back();
    // One station, the recommendation and one address are removed, while logos and releases are
    // left untouched.
    ASSERT_TRUE(store.ReplaceLists(smaller));
    read = store.ReadCatalogue();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stations.size(), 1u);
    EXPECT_TRUE(read->recommended.empty());
    EXPECT_EQ(read->altUrls.size(), 2u);
    EXPECT_EQ(read->logos.size(), 1u);
}

TEST_F(PostgresStoreTest, AFailedReplacementLeavesTheListsAsTheyWere) {
    PostgresStore store(conninfo);
    ASSERT_TRUE(store.ReplaceLists(SmallCatalogue()));
    auto broken = SmallCatalogue();
    // Because 999 names no station, the replacement is refused, and the read below still finds the
    // two stations and the recommendation from before.
    broken.recommended.push_back(999);  // no such station
    EXPECT_FALSE(store.ReplaceLists(broken));
    auto read = store.ReadCatalogue();
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->stations.size(), 2u);
    EXPECT_EQ(read->recommended, std::vector<std::int64_t>{100001});
}

TEST_F(PostgresStoreTest, TheSeedCatalogueIsPublishedByteForByteAsFromSqlite) {
    auto seed = ImportListFolder(fs::path(KORVALE_SOURCE_DIR) / "resources/seed");
    ASSERT_TRUE(seed) << seed.message();
    test::TempDir dir;
    SqliteStore sqlite(dir.Path() / "k.db");
    PostgresStore postgres(conninfo);
    ASSERT_TRUE(sqlite.ReplaceLists(*seed));
    ASSERT_TRUE(postgres.ReplaceLists(*seed));
    auto fromSqlite = sqlite.ReadCatalogue();
    auto fromPostgres = postgres.ReadCatalogue();
    ASSERT_TRUE(fromSqlite && fromPostgres) << fromPostgres.message();
    ASSERT_TRUE(Publish(*fromSqlite, std::nullopt, dir.Path() / "a"));
    ASSERT_TRUE(Publish(*fromPostgres, std::nullopt, dir.Path() / "b"));
    for (const char* list :
         {"lists/area.txt", "lists/recommend.txt", "lists/channel.txt", "lists/alt.txt"}) {
        // Both stores publish the same seed into separate folders, and each list must match byte
        // for byte. The non-empty check below keeps two empty outputs from passing.
        EXPECT_EQ(dir.Read(std::string("b/") + list), dir.Read(std::string("a/") + list)) << list;
        EXPECT_FALSE(dir.Read(std::string("b/") + list).empty()) << list;
    }
}

TEST_F(PostgresStoreTest, AccountsAreKnownByIdAndPasswordAndRecordTheirVersion) {
    PostgresStore store(conninfo);
    ExpectAccountsContract(store);
    // The version lands in the account's row.
    auto db = PgConnection::Connect(conninfo);
    ASSERT_TRUE(db) << db.message();
    // The raw query checks columns the store interface does not return; the values are those
    // ExpectAccountsContract leaves in account 1.
    auto row = (*db)->Run("SELECT version, channel FROM accounts WHERE number = 1");
    ASSERT_TRUE(row && row->Count() == 1) << row.message();
    EXPECT_EQ(row->Text(0, 0), "7002");
    EXPECT_EQ(row->Text(0, 1), "6008");
}

TEST_F(PostgresStoreTest, StoresStartingTogetherOnANewDatabaseTakeTheSchemaOnce) {
    constexpr int kStores = 4;
    std::vector<std::unique_ptr<PostgresStore>> stores;
    for (int i = 0; i < kStores; ++i)
        stores.push_back(std::make_unique<PostgresStore>(conninfo, 4));
    std::vector<CatalogueStore*> each;
    for (auto& store : stores)
        each.push_back(store.get());
    // Each opens on its own thread, so they meet the new database together.
    ExpectDistinctAccountsAtOnce(each, 30, [](CatalogueStore& store) {
        return static_cast<bool>(static_cast<PostgresStore&>(store).Open());
    });

    auto db = PgConnection::Connect(conninfo);
    ASSERT_TRUE(db) << db.message();
    // korvale_schema must hold one row with step 1 after four stores opened at once, showing the
    // schema step ran only once.
    auto steps = (*db)->Run("SELECT count(*), max(step) FROM korvale_schema");
    ASSERT_TRUE(steps) << steps.message();
    EXPECT_EQ(steps->Int(0, 0), 1);
    EXPECT_EQ(steps->Int(0, 1), 1);
}

TEST_F(PostgresStoreTest, TheProgramsTakePostgresqlFromTheirOptionOrEnvironmentElseSqlite) {
    test::TempDir dir;
    const auto file = (dir.Path() / "k.db").string();

    ASSERT_EQ(::setenv(kPostgresqlVariable, conninfo.c_str(), 1), 0);
    // Both choices are taken while the variable is set; an explicit option wins over the
    // environment.
    const auto fromEnvironment = WithEnvironment({file, ""});
    const auto fromOption = WithEnvironment({file, "dbname=other"});
    ::unsetenv(kPostgresqlVariable);
    const auto neither = WithEnvironment({file, ""});
    EXPECT_EQ(fromEnvironment.postgresql, conninfo);
    EXPECT_EQ(fromOption.postgresql, "dbname=other");
    EXPECT_EQ(neither.postgresql, "");

    auto postgres = OpenStore(fromEnvironment);
    ASSERT_TRUE(postgres.opened) << postgres.opened.message();
    auto account = postgres.store->IssueAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userId, "k1");
    // Choosing PostgreSQL creates no SQLite file at the given path.
    EXPECT_FALSE(fs::exists(file));
    PostgresStore direct(conninfo);  // the account is in PostgreSQL
    auto known = direct.AccountKnown(*account);
    ASSERT_TRUE(known);
    EXPECT_TRUE(*known);

    auto sqlite = OpenStore(neither);
    ASSERT_TRUE(sqlite.opened) << sqlite.opened.message();
    // With neither the option nor the variable, OpenStore falls back to SQLite, which creates the
    // file and is described by its path.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(sqlite.description, file);
}

}  // namespace
}  // namespace korvale::directory
