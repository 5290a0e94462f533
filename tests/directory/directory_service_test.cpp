/*
 * Tests the directory service's HTTP answers over loopback. Each test builds a Service that owns a
 * SQLite store, the answers built on it and an HTTP front, and sends real GET requests through
 * httplib. The tests cover the application-server lookup, account issue on getConf, release offers
 * and upgrade records, 4xx answers to malformed requests while the service keeps answering, 503
 * while the database cannot be opened, and two services sharing one database file under concurrent
 * clients. Accounts come out as k1, k2 and so on, so a later IssueAccount call shows how many were
 * issued in between.
 */
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "directory_answers.h"
#include "directory_http.h"
#include "sqlite_store.h"
#include "temp_dir.h"

namespace korvale::directory {
namespace {

// The configuration request without userID and password, which the tests expect to issue a fresh
// account each time.
constexpr const char* kConfig = "/getConf.jsp?sysid=8020&version=7001&channelid=6008";

// One service on a database of its own, on a free loopback port.
struct Service {
    // Members initialise in declaration order (store, answers, http), so each exists before the
    // next is built on it; port 0 picks a free port.
    explicit Service(const std::filesystem::path& database)
        : store(database), answers(store, "radio.example:8080"), http(answers) {
        EXPECT_TRUE(http.Start("127.0.0.1", 0));
    }

    // A new client for each request; a failed connection gives a Result that tests as false, which
    // the tests assert against.
    httplib::Result Get(const std::string& target) {
        httplib::Client client("127.0.0.1", http.Port());
        client.set_read_timeout(20, 0);
        return client.Get(target.c_str());
    }

    SqliteStore store;
    DirectoryAnswers answers;
    DirectoryHttp http;
};

class DirectoryServiceTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // Declared after dir, so the temporary folder exists before the database is opened in it.
    Service service{dir.Path() / "k.db"};
};

TEST_F(DirectoryServiceTest, TheLookupNamesTheApplicationServer) {
    auto answer = service.Get("/getAppServer.jsp?sysid=8020&channelid=7001&version=6008");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "radio.example:8080");
}

TEST_F(DirectoryServiceTest, AClientWithoutAnAccountGetsANewOneAndTheListLocations) {
    auto first = service.Get(kConfig);
    auto second = service.Get(kConfig);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 200);
    // The first 10 bytes are exactly "userID=k1\n", the first issued account.
    EXPECT_EQ(first->body.substr(0, 10), "userID=k1\n");
    EXPECT_NE(first->body.find("\narea=lists/area.txt\nrecommend=lists/recommend.txt\n"
                               "channel=lists/channel.txt\n"),
              std::string::npos);
    // With no release in the store there must be no apk line.
    EXPECT_EQ(first->body.find("apk="), std::string::npos);
    EXPECT_EQ(second->body.substr(0, 10), "userID=k2\n");
}

TEST_F(DirectoryServiceTest, AClientWithAnAccountGetsTheSameAnswerEveryTime) {
    auto issued = service.store.IssueAccount();
    ASSERT_TRUE(issued);
    const std::string target =
        std::string(kConfig) + "&userID=" + issued->userId + "&password=" + issued->password;
    auto first = service.Get(target);
    auto second = service.Get(target);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body, second->body);
    // Everything before "area=" must echo the given credentials, so a known account gets itself
    // back rather than a new one.
    EXPECT_EQ(first->body.substr(0, first->body.find("area=")),
              "userID=" + issued->userId + "\npassword=" + issued->password + "\n");
    // k2 here proves that neither request issued an account.
    auto accounts = service.store.IssueAccount();  // nothing was issued meanwhile
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->userId, "k2");
}

TEST_F(DirectoryServiceTest, ANewerReleaseIsOfferedToOlderClientsOnly) {
    // kConfig reports version 7001, below the release's 7002, so it gets the offer; the request
    // with version 7002 must not.
    ASSERT_TRUE(service.store.AddRelease({7002, "setup-7002.exe", "i", "s"}));
    auto older = service.Get(kConfig);
    auto same = service.Get("/getConf.jsp?sysid=8020&version=7002&channelid=6008");
    ASSERT_TRUE(older && same);
    EXPECT_NE(older->body.find("\napk=update/setup-7002.exe\n"), std::string::npos);
    EXPECT_EQ(same->body.find("apk="), std::string::npos);
}

TEST_F(DirectoryServiceTest, AnUpgradeIsRecordedForAKnownAccount) {
    ASSERT_TRUE(service.store.AddRelease({7002, "setup-7002.exe", "i", "s"}));
    auto issued = service.store.IssueAccount();
    ASSERT_TRUE(issued);
    auto known = service.Get("/channelServ/updateV.jsp?userID=" + issued->userId +
                             "&password=" + issued->password + "&version=7001&channelid=6008");
    auto unknown =
        service.Get("/channelServ/updateV.jsp?userID=k77&password=x&version=7001&channelid=6008");
    ASSERT_TRUE(known && unknown);
    EXPECT_EQ(known->status, 200);
    EXPECT_EQ(known->body, "result=ok\napk=update/setup-7002.exe\n");
    EXPECT_EQ(unknown->status, 200);
    EXPECT_EQ(unknown->body, "result=unknown\n");
}

TEST_F(DirectoryServiceTest, BadRequestsGetAClientErrorAndTheServiceGoesOn) {
    // One byte over the limit for a single query value.
    const std::string longValue(kMaxQueryValueBytes + 1, 'a');
    // Unknown path, missing or unknown parameters, a non-numeric version, a userID without
    // password, empty credentials, an over-long value, an encoded line break that would add an
    // "area=" line, a repeated sysid, too many parameters, a missing password, and a 20000-byte
    // query that the HTTP layer refuses with 414.
    const std::pair<std::string, int> cases[] = {
        {"/nothing-here", 404},
        {"/getAppServer.jsp", 400},
        {"/getAppServer.jsp?sysid=9999", 400},
        {"/getConf.jsp?sysid=8020", 400},
        {"/getConf.jsp?sysid=8020&version=x&channelid=6008", 400},
        {std::string(kConfig) + "&userID=k1", 400},
        {std::string(kConfig) + "&userID=&password=", 400},
        {std::string(kConfig) + "&userID=" + longValue + "&password=p", 400},
        {std::string(kConfig) + "&userID=a%0Aarea%3Devil&password=p", 400},
        {std::string(kConfig) + "&sysid=8021", 400},
        {std::string(kConfig) + "&a=1&b=2&c=3&d=4&e=5&f=6", 400},
        {"/channelServ/updateV.jsp?userID=k1&version=7001&channelid=6008", 400},
        {"/getConf.jsp?" + std::string(20000, 'q'), 414},
    };
    for (const auto& [target, status] : cases) {
        auto answer = service.Get(target);
        // Only the first 80 characters are printed, since one target is 20000 bytes long.
        ASSERT_TRUE(answer) << target.substr(0, 80);
        EXPECT_EQ(answer->status, status) << target.substr(0, 80);
    }

    httplib::Client client("127.0.0.1", service.http.Port());
    // A POST with a body to a GET page must get some 4xx status; the test does not fix which one.
    auto posted = client.Post("/getConf.jsp", std::string(1000, 'x'), "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_GE(posted->status, 400);
    EXPECT_LT(posted->status, 500);

    // After all the bad requests the service must still answer a good one normally.
    auto afterwards = service.Get(kConfig);
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(afterwards->status, 200);
}

// The database sits in a folder that does not exist yet, so the store cannot open it; both dynamic
// pages must answer 503. Once the folder is created the next request is expected to succeed and
// issue k1, so no account was issued during the outage.
TEST(DirectoryServiceOutage, ADatabaseThatIsGoneGives503UntilItIsBack) {
    test::TempDir dir;
    const auto folder = dir.Path() / "db";
    Service service(folder / "k.db");
    for (const char* target : {kConfig,
                               "/channelServ/updateV.jsp?userID=k1&password=p&"
                               "version=7001&channelid=6008"}) {
        auto answer = service.Get(target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 503) << target;
    }
    std::filesystem::create_directory(folder);
    auto answer = service.Get(kConfig);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body.substr(0, 10), "userID=k1\n");
}

TEST(DirectoryServiceInstances, TwoServicesOnOneDatabaseIssueDistinctAccounts) {
    test::TempDir dir;
    // Two services, each with its own store, on the same database file.
    Service first(dir.Path() / "k.db");
    Service second(dir.Path() / "k.db");
    constexpr int kPerClient = 15;
    std::vector<std::vector<std::string>> answers(4);
    std::vector<std::thread> clients;
    // Four client threads alternate between the two services (even to first, odd to second), 15
    // requests each.
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            auto& service = c % 2 == 0 ? first : second;
            for (int i = 0; i < kPerClient; ++i) {
                auto answer = service.Get(kConfig);
                // Only successful answers are kept, cut to their first line, "userID=...".
                if (answer && answer->status == 200)
                    answers[c].push_back(answer->body.substr(0, answer->body.find('\n')));
            }
        });
    }
    for (auto& client : clients)
        client.join();
    std::set<std::string> ids;
    for (const auto& list : answers) {
        // Every request must have succeeded, and all 60 ids must be distinct, so the two stores
        // never hand out the same account.
        EXPECT_EQ(list.size(), std::size_t{kPerClient});
        ids.insert(list.begin(), list.end());
    }
    EXPECT_EQ(ids.size(), std::size_t{4 * kPerClient});
}

}  // namespace
}  // namespace korvale::directory
