/*
 * Checks the SQLite catalogue store using the shared catalogue and account checks. Lists and logos
 * must come back in their stored order after the file is reopened, and a replacement must drop
 * rows that are gone. The newest release is the one with the highest number. Accounts must hold up
 * with two stores on one file, and a database in a missing folder must fail until the folder
 * exists.
 */
#include "sqlite_store.h"

#include <vector>

#include <gtest/gtest.h>

#include "store_contract.h"
#include "temp_dir.h"

namespace korvale::directory {
namespace {

TEST(SqliteStore, ListsComeBackInTheirOrderAfterReopening) {
    test::TempDir dir;
    {
        SqliteStore store(dir.Path() / "k.db");
        ASSERT_TRUE(store.Open());
        ASSERT_TRUE(store.ReplaceLists(SmallCatalogue()));
        // Five bytes with a NUL inside, so the logo must round-trip as binary rather than as text
        // cut at the zero byte.
        ASSERT_TRUE(store.PutLogo(100001, std::string("GIF\0x", 5)));
    }
    // This second store reads the file without calling Open first.
    SqliteStore store(dir.Path() / "k.db");
    auto read = store.ReadCatalogue();
    ASSERT_TRUE(read) << read.message();
    ASSERT_EQ(read->stations.size(), 2u);
    EXPECT_EQ(read->stations[0].id, 100002);  // the stored order, not the id order
    EXPECT_EQ(read->stations[1].nameEn, "");
    EXPECT_EQ(read->stations[1].sampRate, 273);
    EXPECT_EQ(read->areas[1].name, "美国");
    EXPECT_EQ(read->recommended, std::vector<std::int64_t>{100001});
    const std::vector<std::pair<std::int64_t, std::string>> alt = {
        {100002, "http://h/2b"}, {100002, "http://h/2a"}, {100001, "http://h/1b"}};
    // Alternatives keep their stored order, with both of 100002's entries ahead of 100001's.
    EXPECT_EQ(read->altUrls, alt);
    EXPECT_EQ(read->logos.at(100001), std::string("GIF\0x", 5));
}

TEST(SqliteStore, ReplacingTheListsDropsWhatIsNoLongerThere) {
    test::TempDir dir;
    SqliteStore store(dir.Path() / "k.db");
    ASSERT_TRUE(store.ReplaceLists(SmallCatalogue()));
    auto smaller = SmallCatalogue();
    smaller.stations.pop_back();
    smaller.recommended.clear();
    // Dropping one of three alternatives leaves two.
    smaller.altUrls.pop_back();
    ASSERT_TRUE(store.ReplaceLists(smaller));
    auto read = store.ReadCatalogue();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stations.size(), 1u);
    EXPECT_TRUE(read->recommended.empty());
    EXPECT_EQ(read->altUrls.size(), 2u);
}

TEST(SqliteStore, TheNewestReleaseIsTheHighestVersion) {
    test::TempDir dir;
    SqliteStore store(dir.Path() / "k.db");
    auto none = store.NewestReleaseInfo();
    ASSERT_TRUE(none);
    // An empty store answers with success that holds no release.
    EXPECT_FALSE(none->has_value());
    // 7003 is added before 7002, so the newest release is chosen by its number, not by insertion
    // order.
    ASSERT_TRUE(store.AddRelease({7003, "setup-7003.exe", "new", "sig3"}));
    ASSERT_TRUE(store.AddRelease({7002, "setup-7002.exe", "old", "sig2"}));
    auto newest = store.NewestRelease();
    ASSERT_TRUE(newest);
    ASSERT_TRUE(newest->has_value());
    EXPECT_EQ((*newest)->fileName, "setup-7003.exe");
    EXPECT_EQ((*newest)->installer, "new");
    EXPECT_EQ((*newest)->signature, "sig3");
}

TEST(SqliteStore, AccountsAreKnownByIdAndPasswordAndRecordTheirVersion) {
    test::TempDir dir;
    SqliteStore store(dir.Path() / "k.db");
    ExpectAccountsContract(store);
}

TEST(SqliteStore, TwoStoresOnOneFileIssueDistinctAccountsAtTheSameTime) {
    test::TempDir dir;
    SqliteStore first(dir.Path() / "k.db");
    // Four threads issue 40 accounts each, and all 160 ids must differ across the two connections.
    SqliteStore second(dir.Path() / "k.db");
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    // Two threads on each store.
    ExpectDistinctAccountsAtOnce({&first, &second, &first, &second}, 40);
}

TEST(SqliteStore, AnUnreachableDatabaseFailsAndIsPickedUpOnceItIsThere) {
    test::TempDir dir;
    const auto folder = dir.Path() / "later";
    SqliteStore store(folder / "k.db");
    EXPECT_FALSE(store.Open());
    // While the folder is missing every call fails. Once it exists, the same store issues k1,
    // which shows the failed calls issued nothing.
    EXPECT_FALSE(store.IssueAccount());
    EXPECT_FALSE(store.ReadCatalogue());
    std::filesystem::create_directory(folder);
    auto account = store.IssueAccount();
    ASSERT_TRUE(account) << account.message();
    EXPECT_EQ(account->userId, "k1");
}

}  // namespace
}  // namespace korvale::directory
