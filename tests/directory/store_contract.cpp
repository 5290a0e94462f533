#include "store_contract.h"

#include <utility>

#include <gtest/gtest.h>

namespace korvale::directory {

void ExpectAccountsContract(CatalogueStore& store) {
    auto account = store.IssueAccount();
    ASSERT_TRUE(account) << account.message();
    EXPECT_EQ(account->userId, "k1");
    EXPECT_EQ(account->password.size(), 16u);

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
        auto recorded = store.RecordClient(candidate, "7002", "6008");
        ASSERT_TRUE(recorded) << recorded.message();
        EXPECT_EQ(*recorded, known) << candidate.userId;
    }
}

}  // namespace korvale::directory
