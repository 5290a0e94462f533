#include "answer_parsers.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

struct AccountCase {
    const char* name;
    std::string answer;
    Account expected;
};

TEST(ParseAccount, ReadsTheValuesAfterTheFirstTwoEqualSigns) {
    const AccountCase cases[] = {
        {"two lines", "userID=u1\npassword=p2\narea=x\n", {"u1", "p2"}},
        {"keys are not examined", "a=u1\nb=p2\n", {"u1", "p2"}},
        {"empty answer", "", {"", ""}},
        {"no equal sign", "hello\nworld\n", {"", ""}},
        {"no LF after the user id", "userID=u1", {"", ""}},
        {"no second equal sign", "userID=u1\npassword\n", {"u1", ""}},
        {"no LF after the password", "userID=u1\npassword=p2", {"u1", ""}},
        {"CR LF line ends", "userID=u1\r\npassword=p2\r\n", {"u1", "p2"}},
        {"only the CR before the LF goes", "userID=u\r1\r\npassword=p\r\r\n", {"u\r1", "p\r"}},
        {"the value runs to the LF, past more equal signs", "id=a=b\npw=c=d\n", {"a=b", "c=d"}},
        {"second equal sign on a later line", "id=u\nnothing\npw=p\n", {"u", "p"}},
        {"empty values", "userID=\npassword=\n", {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseAccount(c.answer), c.expected) << c.name;
    }
}

struct LocationsCase {
    const char* name;
    std::string answer;
    ListLocations expected;
};

TEST(ParseListLocations, FollowsAreaThenMendThenNnel) {
    const LocationsCase cases[] = {
        {"the full answer",
         "userID=u1\npassword=p2\narea=l/area.txt\nrecommend=l/rec.txt\nchannel=l/ch.txt\n",
         {"l/area.txt", "l/rec.txt", "l/ch.txt"}},
        {"only the key endings matter",
         "x=1\ny=2\narea=a\nMEND=no\namend=r\nfunnel=c\n",
         {"a", "r", "c"}},
        {"area on the first line is not found", "area=a\nrecommend=r\nchannel=c\n", {}},
        {"no mend after area empties the rest", "x\narea=a\nchannel=c\n", {"a", "", ""}},
        {"mend before area does not count", "recommend=r\narea=a\nchannel=c\n", {"a", "", ""}},
        {"a last value without LF is empty", "x\narea=a\nrecommend=r\nchannel=c", {"a", "r", ""}},
        {"an area value without LF empties all", "x\narea=a", {}},
        {"CR LF line ends", "x\r\narea=a\r\nrecommend=r\r\nchannel=c\r\n", {"a", "r", "c"}},
        {"shorter than six bytes", "\narea", {}},
        {"exactly the key and LF", "\narea=\n", {"", "", ""}},
        {"mend searched after the area's LF only",
         "x\narea=mend=r\nchannel=c\n",
         {"mend=r", "", ""}},
        {"empty answer", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseListLocations(c.answer), c.expected) << c.name;
    }
}

struct InstallerCase {
    const char* name;
    std::string answer;
    std::optional<std::string> expected;
};

TEST(FindInstallerLocation, TakesTheFirstApkValueEndedByLf) {
    const InstallerCase cases[] = {
        {"after the lists", "x\narea=a\napk=setup.exe\n", "setup.exe"},
        {"before the area line", "apk=up/new.exe\nx\narea=a\n", "up/new.exe"},
        {"inside a longer key", "myapk=x.exe\n", "x.exe"},
        {"the first of two", "apk=one\napk=two\n", "one"},
        {"at the very end without LF", "x\napk=setup.exe", std::nullopt},
        {"the key as the last bytes", "x\napk=", std::nullopt},
        {"directly followed by LF", "apk=\n", ""},
        {"CR LF line end", "apk=s.exe\r\n", "s.exe"},
        {"absent", "userID=u\npassword=p\n", std::nullopt},
        {"empty answer", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindInstallerLocation(c.answer), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace korvale
