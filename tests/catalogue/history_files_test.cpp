// The recent stations and the titles heard: what their files read as, what is
// kept when they are damaged or full, and what survives a new start.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomic_file.h"
#include "gbk_text.h"
#include "list_data.h"
#include "station_history.h"
#include "temp_dir.h"
#include "title_history.h"

namespace korvale {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// Builds a time point from whole seconds since the epoch, so the cases can write times as plain
// integers.
sys_seconds At(long long secondsSinceEpoch) {
    return sys_seconds{seconds{secondsSinceEpoch}};
}

// One parse case: name becomes the test's name, gbk is the file's bytes, and expected is the rows
// ParseStationHistory must return.
struct HistoryCase {
    const char* name;
    std::string gbk;
    std::vector<PlayedStation> expected;
};

// In BadRowsAreSkipped only 9|12 survives: a non-numeric id, a negative or empty time, a blank
// line and a row without a bar are all dropped. Without the header line no row is read at all.
const HistoryCase kHistoryCases[] = {
    {"RowsWithCrLfOrLfRead",
     "id|played\r\n100002|1700000100\r\n100001|1700000000\n",
     {{"100002", At(1700000100)}, {"100001", At(1700000000)}}},
    {"TheHeaderIgnoresCase", "ID|Played\r\n7|5\r\n", {{"7", At(5)}}},
    {"BadRowsAreSkipped",
     "id|played\r\nabc|5\r\n7|-5\r\n8|\r\n\r\n9|12\r\n10\r\n",
     {{"9", At(12)}}},
    {"AStationTwiceKeepsItsNewestRow",
     "id|played\r\n7|20\r\n8|15\r\n7|10\r\n",
     {{"7", At(20)}, {"8", At(15)}}},
    {"NoHeaderNoRows", "7|20\r\n", {}},
    {"EmptyFile", "", {}},
};

class StationHistoryParse : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(StationHistoryParse, ReadsTheRowsThatAreWhole) {
    EXPECT_EQ(ParseStationHistory(GetParam().gbk), GetParam().expected);
}

// The naming lambda uses each case's name, so a failing file shows by name in the output.
INSTANTIATE_TEST_SUITE_P(Files, StationHistoryParse, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StationHistory, APlayedStationMovesToTheFrontOnce) {
    std::vector<PlayedStation> history{{"1", At(10)}, {"2", At(20)}, {"3", At(30)}};
    // Recording station 2 at 40 removes its old row at 20 and puts the new row first; the others
    // keep their order.
    RecordPlayed(history, "2", At(40));
    EXPECT_EQ(history, (std::vector<PlayedStation>{{"2", At(40)}, {"1", At(10)}, {"3", At(30)}}));
}

TEST(StationHistory, KeepsTheLastHundredStationsNewestFirst) {
    test::TempDir dir;
    const auto file = dir.Path() / "history.txt";
    // 130 distinct stations at times 0 to 129 overflow the limit by 30, so 1000 to 1029 must be
    // dropped.
    for (int i = 0; i < 130; ++i)
        ASSERT_TRUE(RecordPlayedInFile(file, std::to_string(1000 + i), At(i)).ok());
    const auto history = LoadStationHistory(file);
    ASSERT_EQ(history.size(), kStationHistoryLimit);
    EXPECT_EQ(history.front(), (PlayedStation{"1129", At(129)}));
    EXPECT_EQ(history.back(), (PlayedStation{"1030", At(30)}));
    // Written whole as the header and the rows, CR LF each.
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    // These 29 bytes cover the header and the first two rows, enough to show newest-first order
    // and CR LF endings.
    EXPECT_EQ(bytes.substr(0, 29), "id|played\r\n1129|129\r\n1128|128");
}

TEST(StationHistory, AMissingFileIsAnEmptyHistory) {
    test::TempDir dir;
    EXPECT_TRUE(LoadStationHistory(dir.Path() / "none.txt").empty());
}

TEST(StationHistory, JoinsTheStationsNewestFirstWithTheirTimeAndSkipsTheGoneOnes) {
    const auto stations = ListData::FromUtf8(
        "id|name|user_num|name_en|url|type\n"
        "1|中国之声|5|cnr|http://a.example/1|3\n"
        "2|音乐之声|6|music|http://a.example/2|3\n");
    // Station 9 is not in the list, so the join gives two rows, 2 then 1, in history order.
    const std::vector<PlayedStation> history{{"2", At(1700000100)}, {"9", At(5)}, {"1", At(60)}};
    auto joined = JoinStationHistory(history, stations);
    ASSERT_TRUE(joined.ok());
    ASSERT_EQ(joined->RowCount(), 2u);
    // The played column is found by name rather than by a fixed position.
    const auto played = joined->ColumnIndex("played");
    ASSERT_TRUE(played);
    EXPECT_EQ(joined->Field(0, 1), "音乐之声");
    EXPECT_EQ(joined->Field(0, 4), "http://a.example/2");
    EXPECT_EQ(joined->Field(0, *played), LocalMinuteText(At(1700000100)));
    EXPECT_EQ(joined->Field(1, 0), "1");
    // Only the length is compared with the sample, so the test does not fix the hour and minute
    // printed.
    EXPECT_EQ(LocalMinuteText(At(1700000100)).size(), std::string("11-14 22:15").size());
}

TEST(StationHistory, AStationListWithoutAddressesCannotBeJoined) {
    const auto stations = ListData::FromUtf8("id|name\n1|a\n");
    // The list has no url column, and the join reports that as an error.
    EXPECT_FALSE(JoinStationHistory({{"1", At(1)}}, stations).ok());
}

TEST(TitleHistory, KeepsTitlesNewestFirstInGbkAcrossANewStart) {
    test::TempDir dir;
    const auto file = dir.Path() / "titles.txt";
    {
        // The block ends this TitleHistory before the second one reads the same file, as a new
        // start would.
        TitleHistory titles(file);
        EXPECT_TRUE(titles.Add("周杰伦 - 稻香", "音乐之声", At(100)));
        EXPECT_TRUE(titles.Add("Don't Stop | live", "Radio|One", At(200)));
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    EXPECT_NE(bytes.find(Utf8ToGbk("周杰伦 - 稻香")), std::string::npos);
    TitleHistory again(file);
    // The bar in the station name comes back as a slash, while the bar in the title is kept; the
    // newest title comes first.
    EXPECT_EQ(again.Titles(), (std::vector<HeardTitle>{{At(200), "Radio/One", "Don't Stop | live"},
                                                       {At(100), "音乐之声", "周杰伦 - 稻香"}}));
}

TEST(TitleHistory, SkipsEmptyTitlesAndATitleRepeatedByItsStation) {
    test::TempDir dir;
    TitleHistory titles(dir.Path() / "titles.txt");
    // An empty title still returns true but adds nothing. The second Song from A is a repeat and
    // is dropped, while Song from B is kept.
    EXPECT_TRUE(titles.Add("", "A", At(1)));
    EXPECT_TRUE(titles.Add("Song", "A", At(2)));
    EXPECT_TRUE(titles.Add("Song", "A", At(3)));
    EXPECT_TRUE(titles.Add("Song", "B", At(4)));
    const auto heard = titles.Titles();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].station, "B");
    EXPECT_EQ(heard[1].heard, At(2));
}

TEST(TitleHistory, KeepsTheLastTwoHundred) {
    test::TempDir dir;
    const auto file = dir.Path() / "titles.txt";
    {
        TitleHistory titles(file);
        // 230 titles against the limit leave t30 to t229 after the reload.
        for (int i = 0; i < 230; ++i)
            ASSERT_TRUE(titles.Add("t" + std::to_string(i), "S", At(i)));
    }
    const auto heard = TitleHistory(file).Titles();
    ASSERT_EQ(heard.size(), kTitleHistoryLimit);
    EXPECT_EQ(heard.front().title, "t229");
    EXPECT_EQ(heard.back().title, "t30");
}

TEST(TitleHistory, AnUnwritableFileKeepsTheTitlesInMemory) {
    test::TempDir dir;
    TitleHistory titles(dir.Path() / "no such folder" / "titles.txt");
    // Add reports the failed write with false, yet the title stays in memory.
    EXPECT_FALSE(titles.Add("Song", "A", At(1)));
    EXPECT_EQ(titles.Titles().size(), 1u);
}

TEST(TitleHistory, DamagedRowsAreSkipped) {
    const auto heard =
        ParseTitleHistory("heard|station|title\r\nx|A|t\r\n5|A|\r\n6|A\r\n7||Song|with bar\r\n");
    EXPECT_EQ(heard, (std::vector<HeardTitle>{{At(7), "", "Song|with bar"}}));
}

TEST(TitleHistory, TheTextToCopyHasALinePerTitle) {
    // Each line is the minute text, two spaces, the station, two spaces, then the title and an LF.
    const std::string text = TitleHistoryText({{At(200), "音乐之声", "稻香"}, {At(100), "A", "B"}});
    EXPECT_EQ(text, LocalMinuteText(At(200)) + "  音乐之声  稻香\n" + LocalMinuteText(At(100)) +
                        "  A  B\n");
}

}  // namespace
}  // namespace korvale
