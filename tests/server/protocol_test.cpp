#include "protocol.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(RequestUrls, AreBuiltByteForByteWithTheConstantsInTheirOrder) {
    EXPECT_EQ(AppServerLookupUrl("dir.example:81"),
              "http://dir.example:81/getAppServer.jsp?sysid=8020&channelid=7001&version=6008");
    EXPECT_EQ(ConfigUrl("app:8080"),
              "http://app:8080/getConf.jsp?sysid=8020&version=7001&channelid=6008");
    EXPECT_EQ(ConfigUrlWithAccount("app:8080", "u 1&x", "p=2"),
              "http://app:8080/getConf.jsp?sysid=8020&version=7001&channelid=6008"
              "&userID=u 1&x&password=p=2");
    EXPECT_EQ(AccountUpgradeUrl("app", "u1", "p2"),
              "http://app/channelServ/updateV.jsp?userID=u1&password=p2&version=7001"
              "&channelid=6008");
    EXPECT_EQ(AppServerUrl("app", "list/a.txt"), "http://app/list/a.txt");
    EXPECT_EQ(AppServerUrl("app", ""), "http://app/");
    EXPECT_EQ(LogoUrl("app:1", "100001"), "http://app:1/logo/100001.gif");
}

TEST(AddressForLog, LeavesOutTheQueryWithTheAccount) {
    EXPECT_EQ(AddressForLog(ConfigUrlWithAccount("app:8080", "u1", "secret")),
              "http://app:8080/getConf.jsp");
    EXPECT_EQ(AddressForLog(AccountUpgradeUrl("app", "u1", "secret")),
              "http://app/channelServ/updateV.jsp");
    EXPECT_EQ(AddressForLog(AppServerUrl("app", "list/a.txt")), "http://app/list/a.txt");
    EXPECT_EQ(AddressForLog(""), "");
}

TEST(RequestUrls, InsertTheApplicationServerAnswerUntrimmed) {
    EXPECT_EQ(ConfigUrl(" app\r\n"),
              "http:// app\r\n/getConf.jsp?sysid=8020&version=7001&channelid=6008");
}

TEST(DirectoryServerAddress, IsTheBuiltInHostUnlessTheEnvironmentNamesOne) {
    const char* saved = std::getenv(kDirectoryServerVariable);
    const std::string savedValue = saved ? saved : "";

    ::unsetenv(kDirectoryServerVariable);
    EXPECT_EQ(DirectoryServerAddress(), kDirectoryServer);
    ::setenv(kDirectoryServerVariable, "", 1);
    EXPECT_EQ(DirectoryServerAddress(), kDirectoryServer);
    ::setenv(kDirectoryServerVariable, "127.0.0.1:8123", 1);
    EXPECT_EQ(DirectoryServerAddress(), "127.0.0.1:8123");

    if (saved) {
        ::setenv(kDirectoryServerVariable, savedValue.c_str(), 1);
    } else {
        ::unsetenv(kDirectoryServerVariable);
    }
}

TEST(StationIds, AreOnlyNonEmptyRunsOfDigits) {
    struct Case {
        const char* id;
        bool valid;
    };
    for (const auto& c : {Case{"100001", true}, Case{"0", true}, Case{"", false},
                          Case{"../etc", false}, Case{"12/3", false}, Case{"12a", false},
                          Case{" 12", false}, Case{"12\r", false}, Case{"١٢", false}}) {
        EXPECT_EQ(IsStationId(c.id), c.valid) << c.id;
    }
}

}  // namespace
}  // namespace korvale
