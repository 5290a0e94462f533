/*
 * Pins down the request addresses and the checks from protocol.h: the fixed query strings for the
 * lookup, configuration, account upgrade, list and logo requests, and percent-encoding of account
 * values. It also covers the https rules for the directory and application servers, the stripping
 * of addresses for logs, the directory override from the environment, and which station ids are
 * accepted. Expected strings are compared byte for byte, so any change to a constant, its order or
 * the encoding shows up here.
 */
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
    // Account values pass through PercentEncoded: the space becomes %20, & becomes %26 and =
    // becomes %3D, so they cannot add query parameters.
    EXPECT_EQ(ConfigUrlWithAccount("app:8080", "u 1&x", "p=2"),
              "http://app:8080/getConf.jsp?sysid=8020&version=7001&channelid=6008"
              "&userID=u%201%26x&password=p%3D2");
    EXPECT_EQ(AccountUpgradeUrl("app", "u1", "p2"),
              "http://app/channelServ/updateV.jsp?userID=u1&password=p2&version=7001"
              "&channelid=6008");
    EXPECT_EQ(AppServerUrl("app", "list/a.txt"), "http://app/list/a.txt");
    // An empty path still gives the root slash.
    EXPECT_EQ(AppServerUrl("app", ""), "http://app/");
    EXPECT_EQ(LogoUrl("app:1", "100001"), "http://app:1/logo/100001.gif");
}

TEST(RequestUrls, PercentEncodeEveryByteOfAQueryValueOutsideTheUnreservedSet) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    // Only letters, digits and - _ . ~ pass unchanged. Every other byte, including NUL, DEL and
    // bytes above 0x7F, becomes % followed by two uppercase hex digits.
    const Case cases[] = {
        {"u1001", "u1001"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"", ""},
        {"a b", "a%20b"},
        {"&password=x", "%26password%3Dx"},
        {"#?/%+", "%23%3F%2F%25%2B"},
        {"cr\r", "cr%0D"},
        {std::string("n\0ul", 4), "n%00ul"},
        {std::string("\r\n\0\x7f", 4), "%0D%0A%00%7F"},
        {"\xb1\xb1\xbe\xa9", "%B1%B1%BE%A9"},  // GBK bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncoded(c.value), c.encoded) << c.value;
    // Whatever the stored account holds, the query keeps its own shape.
    EXPECT_EQ(AccountUpgradeUrl("app", "u\r\nHost: x", "p&version=1"),
              "http://app/channelServ/updateV.jsp?userID=u%0D%0AHost%3A%20x"
              "&password=p%26version%3D1&version=7001&channelid=6008");
}

TEST(RequestUrls, KeepAnHttpsServerAndTakeItsApplicationServerToHttps) {
    EXPECT_EQ(AppServerLookupUrl("https://dir.example:8443"),
              "https://dir.example:8443/getAppServer.jsp?sysid=8020&channelid=7001&version=6008");
    EXPECT_EQ(ConfigUrl("https://app"),
              "https://app/getConf.jsp?sysid=8020&version=7001&channelid=6008");
    EXPECT_EQ(LogoUrl("https://app:1", "100001"), "https://app:1/logo/100001.gif");
    EXPECT_EQ(AppServerUrl("http://app", "a.txt"), "http://app/a.txt");
    EXPECT_TRUE(UsesHttps("https://app"));
    EXPECT_FALSE(UsesHttps("app"));
    EXPECT_FALSE(UsesHttps("http://app"));

    struct Case {
        const char* directory;
        const char* answer;
        const char* appServer;
    };
    // The directory's scheme decides the answer's scheme. An https directory puts https onto every
    // answer, so an empty answer yields the scheme alone.
    const Case cases[] = {
        {"dir.example", "app:81", "app:81"},
        {"dir.example", "https://app", "https://app"},
        {"dir.example", " app\r\n", " app\r\n"},  // plain HTTP keeps the answer as given
        {"https://dir.example", "app:81", "https://app:81"},
        {"https://dir.example", "https://app", "https://app"},
        {"https://dir.example", "http://app", "https://app"},  // never down to plain text
        {"https://dir.example", "", "https://"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppServerFromLookup(c.directory, c.answer), c.appServer)
            << c.directory << " " << c.answer;
}

TEST(AddressForLog, LeavesOutTheQueryWithTheAccount) {
    // Everything from the ? onward is dropped, so the user id and password in the query never
    // reach the log.
    EXPECT_EQ(AddressForLog(ConfigUrlWithAccount("app:8080", "u1", "secret")),
              "http://app:8080/getConf.jsp");
    EXPECT_EQ(AddressForLog(AccountUpgradeUrl("app", "u1", "secret")),
              "http://app/channelServ/updateV.jsp");
    EXPECT_EQ(AddressForLog(AppServerUrl("app", "list/a.txt")), "http://app/list/a.txt");
    EXPECT_EQ(AddressForLog(""), "");
}

TEST(RequestUrls, InsertTheApplicationServerAnswerUntrimmed) {
    // Spaces and CR LF in the answer reach the configuration address as they came.
    EXPECT_EQ(ConfigUrl(" app\r\n"),
              "http:// app\r\n/getConf.jsp?sysid=8020&version=7001&channelid=6008");
}

TEST(DirectoryServerAddress, IsTheBuiltInHostUnlessTheEnvironmentNamesOne) {
    // The variable's current state is saved here and restored at the end, so later tests in the
    // process see it unchanged.
    const char* saved = std::getenv(kDirectoryServerVariable);
    const std::string savedValue = saved ? saved : "";

    ::unsetenv(kDirectoryServerVariable);
    EXPECT_EQ(DirectoryServerAddress(), kDirectoryServer);
    ::setenv(kDirectoryServerVariable, "", 1);
    // An empty value counts as unset.
    EXPECT_EQ(DirectoryServerAddress(), kDirectoryServer);
    ::setenv(kDirectoryServerVariable, "127.0.0.1:8123", 1);
    EXPECT_EQ(DirectoryServerAddress(), "127.0.0.1:8123");
    ::setenv(kDirectoryServerVariable, "https://127.0.0.1:8443", 1);
    EXPECT_EQ(DirectoryServerAddress(), "https://127.0.0.1:8443");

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
    // Digits here are ASCII 0 to 9 only. Empty ids, separators, spaces, a trailing CR, letters and
    // digits from other scripts are all refused.
    for (const auto& c : {Case{"100001", true}, Case{"0", true}, Case{"", false},
                          Case{"../etc", false}, Case{"12/3", false}, Case{"12a", false},
                          Case{" 12", false}, Case{"12\r", false}, Case{"١٢", false}}) {
        EXPECT_EQ(IsStationId(c.id), c.valid) << c.id;
    }
}

}  // namespace
}  // namespace korvale
