// The service's dynamic requests on a real PostgreSQL cluster: several
// instances on one database, and the database going away and coming back.

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "directory_answers.h"
#include "directory_http.h"
#include "postgres_cluster.h"
#include "postgres_store.h"

namespace korvale::directory {
namespace {

constexpr const char* kConfig = "/getConf.jsp?sysid=8020&version=7001&channelid=6008";
constexpr const char* kUpgrade =
    "/channelServ/updateV.jsp?userID=k1&password=p&version=7001&channelid=6008";
constexpr const char* kLookup = "/getAppServer.jsp?sysid=8020&channelid=7001&version=6008";

// One service instance with its own connections to the database.
struct Service {
    explicit Service(const std::string& conninfo)
        : store(conninfo), answers(store, "radio.example:8080"), http(answers) {
        EXPECT_TRUE(http.Start("127.0.0.1", 0));
    }

    httplib::Result Get(const std::string& target) {
        httplib::Client client("127.0.0.1", http.Port());
        client.set_read_timeout(20, 0);
        return client.Get(target.c_str());
    }

    // The status of each answer, -1 where none came.
    int StatusOf(const std::string& target) {
        auto answer = Get(target);
        return answer ? answer->status : -1;
    }

    PostgresStore store;
    DirectoryAnswers answers;
    DirectoryHttp http;
};

std::string FirstLine(const std::string& body) {
    return body.substr(0, body.find('\n'));
}

using PostgresServiceTest = test::PostgresDatabaseTest;

TEST_F(PostgresServiceTest, TwoInstancesOnOneDatabaseIssueDistinctAccountsUnderLoad) {
    Service first(conninfo);
    Service second(conninfo);
    constexpr int kClients = 6;
    constexpr int kPerClient = 20;
    std::vector<std::vector<std::string>> ids(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto& service = c % 2 == 0 ? first : second;
            httplib::Client client("127.0.0.1", service.http.Port());
            client.set_read_timeout(20, 0);
            for (int i = 0; i < kPerClient; ++i) {
                auto answer = client.Get(kConfig);
                if (answer && answer->status == 200)
                    ids[c].push_back(FirstLine(answer->body));
            }
        });
    }
    for (auto& client : clients)
        client.join();
    std::set<std::string> distinct;
    for (const auto& list : ids) {
        EXPECT_EQ(list.size(), std::size_t{kPerClient});
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), std::size_t{kClients * kPerClient});
    // The numbers are dense: no instance holds a block of them back.
    EXPECT_TRUE(distinct.count("userID=k1"));
    EXPECT_TRUE(distinct.count("userID=k" + std::to_string(kClients * kPerClient)));

    // A client that has an account gets it back from either instance.
    auto issued = first.store.IssueAccount();
    ASSERT_TRUE(issued);
    const std::string again =
        std::string(kConfig) + "&userID=" + issued->userId + "&password=" + issued->password;
    auto fromFirst = first.Get(again);
    auto fromSecond = second.Get(again);
    ASSERT_TRUE(fromFirst && fromSecond);
    EXPECT_EQ(fromFirst->body, fromSecond->body);
    auto upgrade = second.Get("/channelServ/updateV.jsp?userID=" + issued->userId +
                              "&password=" + issued->password + "&version=7001&channelid=6008");
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->body, "result=ok\n");
}

TEST_F(PostgresServiceTest, TheDatabaseStoppedGives503AndStartedAgainIsServed) {
    Service running(conninfo);
    auto before = running.Get(kConfig);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->status, 200);
    EXPECT_EQ(FirstLine(before->body), "userID=k1");

    // An instance that starts while its database is down comes up anyway and
    // takes the schema once the database is back.
    const auto empty = Cluster().NewDatabase();
    ASSERT_FALSE(empty.empty());
    ASSERT_TRUE(Cluster().Stop()) << Cluster().Failure();
    Service late(empty);
    for (auto* service : {&running, &late}) {
        EXPECT_EQ(service->StatusOf(kConfig), 503);
        EXPECT_EQ(service->StatusOf(kUpgrade), 503);
        // The look-up needs no database.
        EXPECT_EQ(service->StatusOf(kLookup), 200);
    }

    ASSERT_TRUE(Cluster().Start()) << Cluster().Failure();
    auto after = running.Get(kConfig);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(FirstLine(after->body), "userID=k2");
    auto fromLate = late.Get(kConfig);
    ASSERT_TRUE(fromLate);
    EXPECT_EQ(fromLate->status, 200);
    EXPECT_EQ(FirstLine(fromLate->body), "userID=k1");
}

TEST_F(PostgresServiceTest, BadRequestsGetAClientErrorAndTheServiceGoesOn) {
    Service service(conninfo);
    const std::string longValue(kMaxQueryValueBytes + 1, 'a');
    const std::pair<std::string, int> cases[] = {
        {"/nothing-here", 404},
        {"/getConf.jsp?sysid=8020", 400},
        {std::string(kConfig) + "&userID=k1", 400},
        {std::string(kConfig) + "&userID=" + longValue + "&password=p", 400},
        {std::string(kConfig) + "&userID=k1%27%3B%20DROP%20TABLE%20accounts&password=p", 400},
        {"/channelServ/updateV.jsp?userID=k1&version=7001&channelid=6008", 400},
        {"/getConf.jsp?" + std::string(20000, 'q'), 414},
    };
    for (const auto& [target, status] : cases)
        EXPECT_EQ(service.StatusOf(target), status) << target.substr(0, 80);
    // Values that pass the checks but name no account reach the database
    // as data, never as SQL.
    auto unknown = service.Get(
        "/channelServ/updateV.jsp?userID=k1'--&password=x';DROP&version=7001&channelid=6008");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 200);
    EXPECT_EQ(unknown->body, "result=unknown\n");
    auto afterwards = service.Get(kConfig);
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(afterwards->status, 200);
    EXPECT_EQ(FirstLine(afterwards->body), "userID=k1");
}

}  // namespace
}  // namespace korvale::directory
