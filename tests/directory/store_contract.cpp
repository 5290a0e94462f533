/*
 * Holds the checks that every catalogue store must pass, plus the catalogue that the store tests
 * write and read back. The account check issues one account, then asks AccountKnown and
 * RecordClient about a table of near misses. The concurrency check runs one thread per entry of
 * the store list and then compares the ids that were issued.
 */
#include "store_contract.h"

#include <set>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace korvale::directory {

Catalogue SmallCatalogue() {
    Catalogue c;
    c.areas = {{2001, "中央", "State", 0}, {1002, "美国", "America", 2036}};
    c.types = {{1, "音乐", "Music"}};
    // 100002 is listed first, so a store that sorts by id fails the order check.
    c.stations = {{100002, "二", "Two", 1, 1, "http://h/2", 0, 9, 0, 0, 2001},
                  {100001, "一", "", 4, 36, "mms://h/1", 0, 3, 48, 273, 1002}};
    c.recommended = {100001};
    c.altUrls = {{100002, "http://h/2b"}, {100002, "http://h/2a"}, {100001, "http://h/1b"}};
    return c;
}

void ExpectAccountsContract(CatalogueStore& store) {
    auto account = store.IssueAccount();
    ASSERT_TRUE(account) << account.message();
    EXPECT_EQ(account->userId, "k1");
    EXPECT_EQ(account->password.size(), 16u);

    // Only the issued pair is known. The others differ in password, in id, by a missing k, by
    // being empty, by a number too long for 64 bits, or by quote and comment characters after a
    // real id.
    const std::pair<Account, bool> cases[] = {
        {*account, true},
        {{account->userId, "wrong"}, false},
        {{"k2", account->password}, false},
        {{"1", account->password}, false},
        {{"k", ""}, false},
        {{"k99999999999999999999", "x"}, false},
        {{"k1'--", account->password}, false},
    };
    for (const auto& [candidate, known] : cases) {
        auto found = store.AccountKnown(candidate);
        ASSERT_TRUE(found) << found.message();
        EXPECT_EQ(*found, known) << candidate.userId << "/" << candidate.password;
        // RecordClient must give the same verdict as AccountKnown, which is true for the known
        // pair only.
        auto recorded = store.RecordClient(candidate, "7002", "6008");
        ASSERT_TRUE(recorded) << recorded.message();
        EXPECT_EQ(*recorded, known) << candidate.userId;
    }
}

void ExpectDistinctAccountsAtOnce(const std::vector<CatalogueStore*>& stores, int perStore,
                                  const std::function<bool(CatalogueStore&)>& prepare) {
    std::vector<std::vector<std::string>> issued(stores.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < stores.size(); ++i) {
        // Each thread gets its own copy of i and writes only its own slot of issued, so no lock is
        // needed.
        threads.emplace_back([&, i] {
            if (prepare && !prepare(*stores[i]))
                return;
            for (int n = 0; n < perStore; ++n) {
                // A failed issue is skipped here, and the size check below then reports it.
                if (auto account = stores[i]->IssueAccount())
                    issued[i].push_back(account->userId);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> ids;
    for (const auto& list : issued) {
        EXPECT_EQ(list.size(), static_cast<std::size_t>(perStore));
        ids.insert(list.begin(), list.end());
    }
    // The set keeps each id once, so its size reaches the total only when no id was issued twice.
    EXPECT_EQ(ids.size(), stores.size() * static_cast<std::size_t>(perStore));
}

}  // namespace korvale::directory
