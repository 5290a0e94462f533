/*
 * Tests CatalogueTables against a sample catalogue written into a temporary folder. Before each
 * test the fixture points the session's data folder there and sets all three ready flags to 1;
 * each test then calls ReopenTables and checks which tables are open, their row counts, filters
 * and cursors. The favourites join ADOQuery1 is a snapshot rebuilt only on reopening. It follows
 * the favourites file order and leaves out the placeholder id 0 and ids with no station. Missing
 * or unjoinable files give an error status while the other tables still open, and JoinFavourites
 * is also tested alone on in-memory lists.
 */
#include "catalogue_tables.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue_files.h"
#include "favourites_join.h"
#include "sample_catalogue.h"
#include "session.h"
#include "temp_dir.h"

namespace korvale {
namespace {

// Keeps each message instead of showing it, so a test can check how many were shown and their
// offsets and text.
class RecordingMessages final : public CatalogueMessages {
  public:
    struct Shown {
        int dx;
        int dy;
        std::string text;
    };
    void ShowMessageAt(int dx, int dy, std::string text) override {
        shown.push_back({dx, dy, std::move(text)});
    }
    std::vector<Shown> shown;
};

class Tables : public testing::Test {
  protected:
    // The flags start at 1 because ReopenTables opens tables according to them, as ReopenFlags
    // shows. The tables are built before SetUp runs, but they stay closed until the first
    // ReopenTables, so writing the files here is early enough.
    void SetUp() override {
        test::WriteSampleCatalogue(dir);
        session.DataDir = dir.Slashed();
        session.ChannelListReady = 1;
        session.AreaListReady = 1;
        session.RecommendListReady = 1;
    }

    // Reads one column of every join row in row order, so comparisons with a vector check order as
    // well as content.
    std::vector<std::string> JoinColumn(std::size_t column) const {
        std::vector<std::string> values;
        for (std::size_t row = 0; row < tables.ADOQuery1.RowCount(); ++row) {
            values.emplace_back(tables.ADOQuery1.FieldAt(row, column));
        }
        return values;
    }

    test::TempDir dir;
    Session session;
    RecordingMessages messages;
    // Declared after session and messages, so both are already constructed when they are passed to
    // its constructor.
    CatalogueTables tables{session, messages};
};

// Until the first ReopenTables, each of the six tables is closed and rowless, and Eof is already
// true.
TEST_F(Tables, AreClosedAndEmptyUntilTheFirstReopening) {
    for (const CatalogueTable* table : {&tables.ADOTable0, &tables.ADOTable1, &tables.ADOTable2,
                                        &tables.ADOTable3, &tables.ADOTable4, &tables.ADOQuery1}) {
        EXPECT_FALSE(table->IsOpen());
        EXPECT_EQ(table->RowCount(), 0u);
        EXPECT_TRUE(table->Eof());
    }
}

// A freshly written favourites file holds only the placeholder row with id 0. The join leaves that
// row out, so the query is open but has zero rows and is at Eof.
TEST_F(Tables, FreshDataFolderOpensEverythingAndTheFavouritesShowNoRow) {
    const Status status = tables.ReopenTables();
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(tables.ADOTable0.RowCount(), 2u);
    EXPECT_EQ(tables.ADOTable1.RowCount(), 7u);
    EXPECT_EQ(tables.ADOTable2.RowCount(), 6u);
    EXPECT_EQ(tables.ADOTable3.RowCount(), 5u);
    EXPECT_EQ(tables.ADOTable4.RowCount(), 1u);  // the placeholder
    EXPECT_EQ(*tables.ADOTable4.FieldByName("id"), "0");
    EXPECT_TRUE(tables.ADOQuery1.IsOpen());
    EXPECT_EQ(tables.ADOQuery1.RowCount(), 0u);
    EXPECT_TRUE(tables.ADOQuery1.Eof());
    EXPECT_TRUE(messages.shown.empty());
}

// One combination of the three ready flags; 1 means ready and any other value is treated as not
// ready.
struct FlagCase {
    int channel;
    int area;
    int recommend;
};

class ReopenFlags : public Tables, public testing::WithParamInterface<FlagCase> {};

// When the channel flag is not 1, ReopenTables still returns ok. It shows one message at offset
// (100, 200) and changes nothing: the open tables stay open, the station cursor stays on 3 and the
// query keeps its old empty snapshot. Otherwise ADOTable0 follows the recommend flag, ADOTable1
// the area flag, and the rest always open with the station cursor back on row 0.
TEST_P(ReopenFlags, OpenTheTablesTheFlagsAllow) {
    const auto& c = GetParam();
    // Everything open first, so that a refusal visibly changes nothing.
    ASSERT_TRUE(tables.ReopenTables().ok());
    ASSERT_TRUE(tables.ADOTable3.SetCurrentIndex(3));
    session.ChannelListReady = static_cast<std::uint8_t>(c.channel);
    session.AreaListReady = static_cast<std::uint8_t>(c.area);
    session.RecommendListReady = static_cast<std::uint8_t>(c.recommend);
    // Written after the first reopening, so a query row count of 1 can only come from a join made
    // by the second one.
    test::WriteGbk(dir, "favor_list.txt", "id\r\n0\r\n100002\r\n");

    ASSERT_TRUE(tables.ReopenTables().ok());

    if (c.channel != 1) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].dx, 100);
        EXPECT_EQ(messages.shown[0].dy, 200);
        EXPECT_EQ(messages.shown[0].text, "连接服务器失败，请重启程序再尝试！");
        EXPECT_TRUE(tables.ADOTable0.IsOpen());
        EXPECT_TRUE(tables.ADOTable1.IsOpen());
        EXPECT_EQ(tables.ADOTable3.CurrentIndex(), std::optional<std::size_t>(3));
        EXPECT_EQ(tables.ADOQuery1.RowCount(), 0u);  // the old snapshot
        return;
    }
    EXPECT_TRUE(messages.shown.empty());
    // A table whose flag is 0 ends closed and rowless even though the earlier reopening had opened
    // it.
    EXPECT_EQ(tables.ADOTable0.IsOpen(), c.recommend == 1);
    EXPECT_EQ(tables.ADOTable0.RowCount(), c.recommend == 1 ? 2u : 0u);
    EXPECT_EQ(tables.ADOTable1.IsOpen(), c.area == 1);
    EXPECT_EQ(tables.ADOTable1.RowCount(), c.area == 1 ? 7u : 0u);
    EXPECT_TRUE(tables.ADOTable2.IsOpen());
    EXPECT_TRUE(tables.ADOTable3.IsOpen());
    EXPECT_EQ(tables.ADOTable3.CurrentIndex(), std::optional<std::size_t>(0));
    EXPECT_TRUE(tables.ADOTable4.IsOpen());
    EXPECT_EQ(tables.ADOQuery1.RowCount(), 1u);
}

// All eight combinations of the three flags; the lambda names each case like
// channel1_area0_recommend1.
INSTANTIATE_TEST_SUITE_P(EveryCombination, ReopenFlags,
                         testing::Values(FlagCase{1, 1, 1}, FlagCase{1, 1, 0}, FlagCase{1, 0, 1},
                                         FlagCase{1, 0, 0}, FlagCase{0, 1, 1}, FlagCase{0, 1, 0},
                                         FlagCase{0, 0, 1}, FlagCase{0, 0, 0}),
                         [](const testing::TestParamInfo<FlagCase>& info) {
                             return "channel" + std::to_string(info.param.channel) + "_area" +
                                    std::to_string(info.param.area) + "_recommend" +
                                    std::to_string(info.param.recommend);
                         });

// A refusal on the very first reopening has nothing to keep, so the tables stay closed, yet the
// result is still ok and one message is shown.
TEST_F(Tables, RefusalAtTheFirstOpeningLeavesEverythingClosed) {
    session.ChannelListReady = 0;
    ASSERT_TRUE(tables.ReopenTables().ok());
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(tables.ADOTable2.IsOpen());
    EXPECT_FALSE(tables.ADOTable3.IsOpen());
}

// Filters survive a reopening. parent=0 leaves 4 of the 6 rows in ADOTable2 and dyn_area='2002'
// leaves 2 of the 5 stations, while the cursor set to 1 goes back to the first filtered row.
TEST_F(Tables, FiltersStayInForceAcrossAReopening) {
    ASSERT_TRUE(tables.ReopenTables().ok());
    ASSERT_TRUE(tables.ADOTable2.SetFilter("parent=0").ok());
    ASSERT_TRUE(tables.ADOTable3.SetFilter("dyn_area='2002'").ok());
    ASSERT_TRUE(tables.ADOTable3.SetCurrentIndex(1));
    ASSERT_TRUE(tables.ReopenTables().ok());
    EXPECT_EQ(tables.ADOTable2.RowCount(), 4u);
    EXPECT_EQ(tables.ADOTable3.RowCount(), 2u);
    EXPECT_EQ(tables.ADOTable3.FilterText(), "dyn_area='2002'");
    EXPECT_EQ(*tables.ADOTable3.FieldByPos(0), "100002");  // back on the first row
    tables.ADOTable3.FilterOff();
    EXPECT_EQ(tables.ADOTable3.RowCount(), 5u);
}

// Join rows come in favourites-file order (100005, 100001, 100003), not station order. Columns
// come in a fixed order, and FieldByPos and FieldByName read the current row, which is the first
// row, 100005.
TEST_F(Tables, FavouritesJoinFollowsTheFavouritesFileOrder) {
    dir.Write("favor_list.txt", "id\r\n0\r\n100005\r\n100001\r\n100003\r\n");
    ASSERT_TRUE(tables.ReopenTables().ok());
    const auto& query = tables.ADOQuery1;
    EXPECT_EQ(query.ColumnNames(),
              (std::vector<std::string>{"id", "name", "user_num", "name_en", "url"}));
    EXPECT_EQ(JoinColumn(0), (std::vector<std::string>{"100005", "100001", "100003"}));
    EXPECT_EQ(*query.FieldByPos(1), "音乐之声");
    EXPECT_EQ(*query.FieldByPos(4), "http://s.example/5.mp3");
    EXPECT_EQ(*query.FieldByName("user_num"), "500");
    EXPECT_EQ(*query.FieldByName("name_en"), "Music Radio");
}

TEST_F(Tables, FavouriteWhoseStationVanishedGivesNoRow) {
    // 999999 matches no station, 0100001 is not textually 100001, and 0 is the placeholder, so
    // only two rows join. The favourites table itself still holds all five rows, and 100004's
    // empty name_en comes through as an empty field.
    dir.Write("favor_list.txt", "id\r\n0\r\n100002\r\n999999\r\n0100001\r\n100004\r\n");
    ASSERT_TRUE(tables.ReopenTables().ok());
    // Ids compare as text: 0100001 is not 100001.
    EXPECT_EQ(JoinColumn(0), (std::vector<std::string>{"100002", "100004"}));
    EXPECT_EQ(JoinColumn(3), (std::vector<std::string>{"Beijing Traffic", ""}));
    EXPECT_EQ(tables.ADOTable4.RowCount(), 5u);
}

// The appended favourite reaches the join only at the next ReopenTables. RemoveFavourite works on
// the file in the folder, and the reopening after it drops the row from both the favourites table
// and the join.
TEST_F(Tables, AddedFavouriteShowsInTheJoinAfterTheNextReopening) {
    ASSERT_TRUE(tables.ReopenTables().ok());
    ASSERT_TRUE(tables.ADOTable4.AppendRow("id", "100004").ok());
    EXPECT_EQ(tables.ADOQuery1.RowCount(), 0u);  // a snapshot
    ASSERT_TRUE(tables.ReopenTables().ok());
    EXPECT_EQ(JoinColumn(1), std::vector<std::string>{"维吾尔语文艺广播"});
    ASSERT_TRUE(*RemoveFavourite(dir.Path(), "100004"));
    ASSERT_TRUE(tables.ReopenTables().ok());
    EXPECT_EQ(tables.ADOQuery1.RowCount(), 0u);
    EXPECT_EQ(tables.ADOTable4.RowCount(), 1u);
}

// A station whose id is 0 still never joins the favourites placeholder row.
TEST_F(Tables, PlaceholderNeverJoinsEvenWithAStationZero) {
    test::WriteGbk(dir, "channel_list.txt",
                   test::StationListUtf8() + "0|零|Zero|1|1|http://z|0|1|0|0|2001\n");
    dir.Write("favor_list.txt", "id\r\n0\r\n100001\r\n");
    ASSERT_TRUE(tables.ReopenTables().ok());
    EXPECT_EQ(JoinColumn(0), std::vector<std::string>{"100001"});
}

// With two lists missing, the status names both files. The table of the missing recommend list
// stays closed and rowless, while the station table and the join still open.
TEST_F(Tables, MissingListIsReportedAndTheOthersStillOpen) {
    std::filesystem::remove(dir.Path() / "recommend_list.txt");
    std::filesystem::remove(dir.Path() / "type_list.txt");
    const Status status = tables.ReopenTables();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("recommend_list.txt"), std::string::npos);
    EXPECT_NE(status.message().find("type_list.txt"), std::string::npos);
    EXPECT_FALSE(tables.ADOTable0.IsOpen());
    EXPECT_EQ(tables.ADOTable0.RowCount(), 0u);
    EXPECT_TRUE(tables.ADOTable3.IsOpen());
    EXPECT_TRUE(tables.ADOQuery1.IsOpen());
}

// Without a station list, the status names only channel_list.txt and has no second line, so the
// failed join adds no error. The query stays closed. A station list lacking the url column then
// lets ReopenTables succeed, but the join still fails and the query stays closed.
TEST_F(Tables, JoinThatCannotBeMadeIsSwallowedAndLeavesTheQueryClosed) {
    std::filesystem::remove(dir.Path() / "channel_list.txt");
    const Status status = tables.ReopenTables();
    ASSERT_FALSE(status.ok());  // for the station table itself
    EXPECT_NE(status.message().find("channel_list.txt"), std::string::npos);
    EXPECT_EQ(status.message().find('\n'), std::string::npos);  // nothing about the query
    EXPECT_FALSE(tables.ADOQuery1.IsOpen());
    EXPECT_EQ(tables.ADOQuery1.RowCount(), 0u);

    test::WriteGbk(dir, "channel_list.txt", "id|name\r\n100001|中国之声\n");  // no url column
    dir.Write("favor_list.txt", "id\r\n0\r\n100001\r\n");
    ASSERT_TRUE(tables.ReopenTables().ok());
    EXPECT_FALSE(tables.ADOQuery1.IsOpen());
}

// JoinFavourites needs an id column in the favourites and id, name, user_num, name_en and url in
// the stations. The error quotes the missing column's name, and a favourites list whose only
// column is not id also fails.
TEST(FavouritesJoinAlone, NeedsTheNamedColumns) {
    const ListData favourites = ListData::FromUtf8("id\n1\n");
    const ListData stations = ListData::FromUtf8("id|name|user_num|name_en\n1|a|2|b\n");
    const auto joined = JoinFavourites(favourites, stations);
    ASSERT_FALSE(joined.ok());
    EXPECT_NE(joined.message().find("\"url\""), std::string::npos);
    EXPECT_FALSE(JoinFavourites(ListData::FromUtf8("station\n1\n"), stations).ok());
}

// Each favourite row gives one joined row, so id 2 listed twice appears twice, at rows 0 and 2.
// Field(row, column) reads column 1 as name and column 4 as url.
TEST(FavouritesJoinAlone, RepeatsADuplicatedFavouriteAsTheQueryWould) {
    const ListData favourites = ListData::FromUtf8("id\n2\n1\n2\n");
    const ListData stations =
        ListData::FromUtf8("id|name|user_num|name_en|url\n1|a|5|A|u1\n2|b|6|B|u2\n");
    const auto joined = JoinFavourites(favourites, stations);
    ASSERT_TRUE(joined.ok());
    ASSERT_EQ(joined->RowCount(), 3u);
    EXPECT_EQ(joined->Field(0, 1), "b");
    EXPECT_EQ(joined->Field(1, 1), "a");
    EXPECT_EQ(joined->Field(2, 4), "u2");
}

}  // namespace
}  // namespace korvale
