// What check_streams reads from the lists, how it reorders and rewrites them,
// and its report.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alt_addresses.h"
#include "probe_report.h"
#include "station_addresses.h"
#include "station_rows.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using test::kBarByteNameGbk;
using test::kChineseGbk;
using test::kStationHeader;
using test::StationRow;

// Station id 1 appears twice in the station list, and the alternative list has a CR LF header, a
// copy of station 1's own address, an unknown id 9 and a malformed row. The repeated id stays one
// station, its alternatives follow its own address in file order without the copy, and the notes
// name the alternative file and the repeated id.
TEST(StationLists, JoinEachStationsAlternativesAfterItsOwnAddress) {
    test::TempDir dir;
    dir.Write("channel_list.txt", std::string(kStationHeader) +
                                      StationRow("1", kBarByteNameGbk, "http://a/1") +
                                      StationRow("2", kChineseGbk, "http://b/1") +
                                      StationRow("1", "Again", "http://a/again"));
    dir.Write("channel_alt.txt",
              "id|url\r\n1|http://a/2\n1|http://a/1\n9|http://z/1\nbad row\n1|http://a/3\n");
    const auto lists =
        LoadStationLists(dir.Path() / "channel_list.txt", dir.Path() / "channel_alt.txt");
    ASSERT_TRUE(lists.ok()) << lists.message();
    const auto& stations = lists->stations;
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[0].id, "1");
    // The name's second byte equals the field separator (kBarByteNameGbk), so splitting the row at
    // that byte would cut this name short.
    EXPECT_EQ(stations[0].name, "亅");
    EXPECT_TRUE(stations[0].inStationList);
    EXPECT_EQ(stations[0].urls,
              (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    EXPECT_EQ(stations[1].name, "中文");
    EXPECT_EQ(stations[1].urls, (std::vector<std::string>{"http://b/1"}));
    // An id that only the alternative list knows is still checked.
    EXPECT_EQ(stations[2].id, "9");
    EXPECT_FALSE(stations[2].inStationList);
    EXPECT_EQ(stations[2].urls, (std::vector<std::string>{"http://z/1"}));
    EXPECT_NE(lists->notes.find("channel_alt.txt"), std::string::npos) << lists->notes;
    EXPECT_NE(lists->notes.find("repeat an id"), std::string::npos) << lists->notes;
}

// An area list lacks the station columns and is refused. A missing station list is refused, and so
// is an alternative list that is named but missing. Without an alternative list, only the station
// list is read and the notes stay empty.
TEST(StationLists, NeedTheStationListsColumnsAndReadableFiles) {
    test::TempDir dir;
    dir.Write("area_list.txt", "id|name|name_en|parent\r\n2001|x|State|0\n");
    dir.Write("channel_list.txt", std::string(kStationHeader) + StationRow("1", "A", "http://a"));
    const auto notStations = LoadStationLists(dir.Path() / "area_list.txt", std::nullopt);
    EXPECT_FALSE(notStations.ok());
    EXPECT_FALSE(LoadStationLists(dir.Path() / "missing.txt", std::nullopt).ok());
    EXPECT_FALSE(
        LoadStationLists(dir.Path() / "channel_list.txt", dir.Path() / "missing_alt.txt").ok());
    const auto alone = LoadStationLists(dir.Path() / "channel_list.txt", std::nullopt);
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ(alone->stations.size(), 1u);
    EXPECT_EQ(alone->notes, "");
}

// working[i] tells whether urls[i] worked; expected is the order after reordering.
struct ReorderCase {
    const char* name;
    std::vector<std::string> urls;
    std::vector<bool> working;
    std::vector<std::string> expected;
};

// Only the first working address moves to the front, and the others keep their order. In
// SecondWorks, a and b become b, a, c. With no working address, the order is unchanged.
TEST(StationLists, PutEachStationsFirstWorkingAddressFirst) {
    const ReorderCase cases[] = {
        {"FirstWorks", {"a", "b", "c"}, {true, true, false}, {"a", "b", "c"}},
        {"SecondWorks", {"a", "b", "c"}, {false, true, true}, {"b", "a", "c"}},
        {"LastWorks", {"a", "b", "c"}, {false, false, true}, {"c", "a", "b"}},
        {"NoneWorks", {"a", "b", "c"}, {false, false, false}, {"a", "b", "c"}},
        {"OnlyOne", {"a"}, {false}, {"a"}},
    };
    for (const auto& c : cases) {
        // One station, and one row of working flags for it, matched by position.
        const auto reordered = PutFirstWorkingFirst({{"1", "n", true, c.urls}}, {c.working});
        EXPECT_EQ(reordered.front().urls, c.expected) << c.name;
    }
}

// Station 1's row takes its new first address. Station 4 has a new address, but its short row has
// no url field, so it stays as it was. Station 5's "|" is written as %7C so its row keeps its
// field count. A list without the url column is refused.
TEST(StationLists, RewriteOnlyTheUrlFieldOfStationsWhoseAddressChanged) {
    // Rows that stay: a CR LF row, a name that is not GBK, a blank line, and a
    // short last row without line end.
    const std::string unchanged = "2|" + kChineseGbk + "|En|1|1|http://b/1|0|10|0|0|2001\r\n" +
                                  StationRow("3", "\xFF", "http://dead/3") + "\n";
    const std::string shortRow = "4|D|En|1";
    const std::string list = std::string(kStationHeader) +
                             StationRow("1", kBarByteNameGbk, "http://dead/1") + unchanged +
                             StationRow("5", "E", "http://dead/5") + shortRow;
    // Fields in order: id, name, whether the id is in the station list, addresses.
    const std::vector<StationAddresses> stations = {
        {"1", "亅", true, {"http://alt/1", "http://dead/1"}},
        {"2", "中文", true, {"http://b/1"}},
        {"3", "", true, {"http://dead/3"}},
        {"4", "D", true, {"http://new/4"}},
        {"5", "E", true, {"http://e/a|b"}},
    };
    const auto rewritten = WithStationUrls(list, stations);
    ASSERT_TRUE(rewritten.ok()) << rewritten.message();
    EXPECT_EQ(*rewritten, std::string(kStationHeader) +
                              StationRow("1", kBarByteNameGbk, "http://alt/1") + unchanged +
                              StationRow("5", "E", "http://e/a%7Cb") + shortRow);
    EXPECT_FALSE(WithStationUrls("id|name\r\n1|x\n", stations).ok());
}

// For a station in the station list, the first address is dropped, so station 1 with one address
// gives no entry. Station 9 is not in the list and keeps all its addresses.
TEST(StationLists, GiveTheAlternativesAfterTheStationListsAddress) {
    const std::vector<StationAddresses> stations = {
        {"2", "B", true, {"http://b/2", "http://b/1"}},
        {"1", "A", true, {"http://a/1"}},
        {"9", "", false, {"http://z/1", "http://z/2"}},
    };
    const AltAddresses expected = {{"2", {"http://b/1"}}, {"9", {"http://z/1", "http://z/2"}}};
    EXPECT_EQ(AlternativesOf(stations), expected);
}

// The tab in the name and the newline in the error become spaces, so each row keeps eight columns.
// Seconds round to two decimals (0.4567 gives "0.46"). A dead address leaves status, type and
// seconds empty. The station counts as on an alternative because only its second address works.
TEST(ProbeReport, HasOneLineOfEightColumnsPerAddress) {
    const std::vector<StationAddresses> stations = {
        {"1", "中文\tFM", true, {"http://a/1", "http://a/2"}},
    };
    ProbeResult dead;
    dead.error = "Failed to connect\nto host";
    ProbeResult live;
    live.answered = true;
    live.httpStatus = 200;
    live.contentType = "audio/mpeg";
    live.working = true;
    live.seconds = 0.4567;
    // Results come as one vector per station, with one result per address in the same order.
    const auto report = FormatReport(stations, {{dead, live}});
    EXPECT_EQ(report,
              "id\tname\turl\tanswered\thttp_status\tcontent_type\tseconds\terror\n"
              "1\t中文 FM\thttp://a/1\tno\t\t\t\tFailed to connect to host\n"
              "1\t中文 FM\thttp://a/2\tyes\t200\taudio/mpeg\t0.46\t\n");
    const auto totals = CountResults(stations, {{dead, live}});
    EXPECT_EQ(totals.addresses, 2u);
    EXPECT_EQ(totals.working, 1u);
    EXPECT_EQ(totals.stationsWithoutWorking, 0u);
    EXPECT_EQ(totals.stationsOnAlternative, 1u);
}

}  // namespace
}  // namespace korvale
