/*
 * Tests the listener's own files in a temporary folder: the favourites list, the play list ring
 * and the last station record, each checked byte for byte. Favourites are added with
 * AppendFavourite or a table's AppendRow and removed with RemoveFavourite. The tests fix the CR LF
 * layout, the header and placeholder lines, and that the file never goes missing while another
 * thread polls for it. BuildPlayListRing turns the shown ids and a start row into a play order,
 * which WritePlayList and ReadPlayList store one id per line. The last station is two GBK lines,
 * the id and then the name.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue_files.h"
#include "catalogue_table.h"
#include "last_station.h"
#include "play_list.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using test::TempDir;

// ---- favourites ----

TEST(Favourites, AppendAddsOneCrLfLineAtTheEnd) {
    TempDir dir;
    // The starting content is the id header and the 0 placeholder, which the expected text below
    // begins with.
    dir.Write("favor_list.txt", kFavouritesFirstWritten);
    ASSERT_TRUE(AppendFavourite(dir.Path(), "100002").ok());
    ASSERT_TRUE(AppendFavourite(dir.Path(), "100001").ok());
    // Each id becomes its own CR LF line at the end, in call order.
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100002\r\n100001\r\n");
}

TEST(Favourites, AppendFirstEndsALastLineThatLacksItsLineEnd) {
    TempDir dir;
    // The last line has no line end, so the append must add one first or the two ids would share a
    // line.
    dir.Write("favor_list.txt", "id\r\n0\r\n100002");
    ASSERT_TRUE(AppendFavourite(dir.Path(), "100003").ok());
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100002\r\n100003\r\n");
}

TEST(Favourites, AppendToAMissingOrEmptyFileStartsItAgain) {
    TempDir dir;
    // With no file, AppendFavourite writes the header and the placeholder before the id; an empty
    // file is treated the same way.
    ASSERT_TRUE(AppendFavourite(dir.Path(), "100003").ok());
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100003\r\n");
    dir.Write("favor_list.txt", "");
    ASSERT_TRUE(AppendFavourite(dir.Path(), "100004").ok());
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100004\r\n");
}

TEST(Favourites, AppendToAnotherMissingListIsAnError) {
    TempDir dir;
    // Unlike favourites, a generic list line does not start a missing file: the file stays missing
    // and the error names it.
    const Status status = AppendListLine(dir.Path() / "channel_list.txt", "1|a");
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("channel_list.txt"), std::string::npos);
    EXPECT_FALSE(dir.Exists("channel_list.txt"));
}

TEST(Favourites, RemovalLeavesOutExactlyTheChosenLine) {
    TempDir dir;
    std::string file = "id\r\n0\r\n";
    std::string expected = file;
    // Fifteen ids, with 100012 left out of the expected text, so any other line lost or changed
    // shows up.
    for (int i = 1; i <= 15; ++i) {
        file += std::to_string(100000 + i) + "\r\n";
        if (i != 12)
            expected += std::to_string(100000 + i) + "\r\n";
    }
    dir.Write("favor_list.txt", file);
    const auto removed = RemoveFavourite(dir.Path(), "100012");
    ASSERT_TRUE(removed.ok()) << removed.message();
    EXPECT_TRUE(*removed);
    EXPECT_EQ(dir.Read("favor_list.txt"), expected);
    // The favor_list.bak copy used while rewriting is not left behind.
    EXPECT_FALSE(dir.Exists("favor_list.bak"));
}

TEST(Favourites, RemovingTheOnlyFavouriteLeavesHeaderAndPlaceholder) {
    TempDir dir;
    dir.Write("favor_list.txt", "id\n0\n100001\n");  // LF only: rewritten with CR LF
    ASSERT_TRUE(*RemoveFavourite(dir.Path(), "100001"));
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n");
}

TEST(Favourites, RemovalKeepsHeaderPlaceholderAndLaterDuplicates) {
    TempDir dir;
    // The header and the placeholder lines are never matched; later rows are matched first to
    // last, one per call.
    dir.Write("favor_list.txt", "id\r\n0\r\n7\r\n0\r\n7\r\n");
    EXPECT_TRUE(*RemoveFavourite(dir.Path(), "0"));  // only the 0 after line 2
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n7\r\n7\r\n");
    EXPECT_TRUE(*RemoveFavourite(dir.Path(), "7"));
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n7\r\n");
    // An id that is not present gives false and leaves the bytes as they were.
    EXPECT_FALSE(*RemoveFavourite(dir.Path(), "8"));
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n7\r\n");
}

TEST(Favourites, RemovalThatCannotWriteTheCopyLeavesTheFileAsItWas) {
    TempDir dir;
    dir.Write("favor_list.txt", "id\r\n0\r\n100001\r\n");
    // A non-empty folder named favor_list.bak blocks the copy, so the removal fails and the list
    // keeps its bytes.
    std::filesystem::create_directory(dir.Path() / "favor_list.bak");
    std::filesystem::create_directory(dir.Path() / "favor_list.bak" / "x");  // not empty
    const auto removed = RemoveFavourite(dir.Path(), "100001");
    ASSERT_FALSE(removed.ok());
    EXPECT_NE(removed.message().find("favor_list.bak"), std::string::npos);
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100001\r\n");
}

TEST(Favourites, RemovalFromAMissingFileIsAnErrorNamingIt) {
    TempDir dir;
    const auto removed = RemoveFavourite(dir.Path(), "100001");
    ASSERT_FALSE(removed.ok());
    EXPECT_NE(removed.message().find("favor_list.txt"), std::string::npos);
    EXPECT_FALSE(dir.Exists("favor_list.txt"));
}

TEST(Favourites, FileIsNeverMissingWhileFavouritesComeAndGo) {
    TempDir dir;
    dir.Write("favor_list.txt", kFavouritesFirstWritten);
    std::atomic<bool> done{false};
    std::atomic<int> missing{0};
    // Polls as fast as it can, so even a brief absence during a rewrite is counted.
    std::thread watcher([&] {
        while (!done.load()) {
            if (!std::filesystem::exists(dir.Path() / "favor_list.txt"))
                ++missing;
        }
    });
    // Fifty add-and-remove pairs must end at the starting bytes.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(AppendFavourite(dir.Path(), "100001").ok());
        ASSERT_TRUE(*RemoveFavourite(dir.Path(), "100001"));
    }
    done = true;
    watcher.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(dir.Read("favor_list.txt"), kFavouritesFirstWritten);
}

TEST(Favourites, TableAppendWritesTheFileAndShowsTheRowAtOnce) {
    TempDir dir;
    dir.Write("favor_list.txt", kFavouritesFirstWritten);
    CatalogueTable favourites("favor_list.txt");
    ASSERT_TRUE(favourites.Open(dir.Path()).ok());
    ASSERT_EQ(favourites.RowCount(), 1u);
    // AppendRow writes the file, adds the row to the open table and moves to it; First then goes
    // back to the placeholder.
    ASSERT_TRUE(favourites.AppendRow("id", "100003").ok());
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n100003\r\n");
    // The duplicate check scans the same table before any reopening.
    ASSERT_EQ(favourites.RowCount(), 2u);
    EXPECT_EQ(*favourites.FieldByName("id"), "100003");
    favourites.First();
    EXPECT_EQ(*favourites.FieldByName("id"), "0");
}

TEST(Favourites, TableAppendRefusesWhatWouldBreakTheLayout) {
    TempDir dir;
    dir.Write("favor_list.txt", kFavouritesFirstWritten);
    CatalogueTable favourites("favor_list.txt");
    EXPECT_FALSE(favourites.AppendRow("id", "1").ok());  // not open yet
    ASSERT_TRUE(favourites.Open(dir.Path()).ok());
    // Refused: an empty value, a bar or a line end inside the value, and a column the file lacks.
    // None of them changes the file or the rows.
    EXPECT_FALSE(favourites.AppendRow("id", "").ok());
    EXPECT_FALSE(favourites.AppendRow("id", "1|2").ok());
    EXPECT_FALSE(favourites.AppendRow("id", "1\r\n2").ok());
    EXPECT_FALSE(favourites.AppendRow("station", "1").ok());
    EXPECT_EQ(dir.Read("favor_list.txt"), kFavouritesFirstWritten);
    EXPECT_EQ(favourites.RowCount(), 1u);
}

// ---- play list ----

struct RingCase {
    // shown is the ids in view, started is the index chosen, and ring is the expected play order.
    const char* what;
    std::vector<std::string_view> shown;
    std::size_t started;
    std::vector<std::string> ring;
};

class PlayListRing : public testing::TestWithParam<RingCase> {};

TEST_P(PlayListRing, StartsAtTheChosenRowWrapsAndRepeatsIt) {
    const auto& c = GetParam();
    EXPECT_EQ(BuildPlayListRing(c.shown, c.started), c.ring) << c.what;
}

// The ring starts at the chosen row, wraps round and ends with that row again, so n rows give n+1
// entries. A 0 placeholder is left out, and an index past the end or an empty list gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayListRing,
    testing::Values(RingCase{"third of four", {"A", "B", "C", "D"}, 2, {"C", "D", "A", "B", "C"}},
                    RingCase{"second of four", {"A", "B", "C", "D"}, 1, {"B", "C", "D", "A", "B"}},
                    RingCase{"last of four", {"A", "B", "C", "D"}, 3, {"D", "A", "B", "C", "D"}},
                    RingCase{"first of four", {"A", "B", "C", "D"}, 0, {"A", "B", "C", "D", "A"}},
                    RingCase{"one row", {"A"}, 0, {"A", "A"}},
                    RingCase{"placeholder left out", {"0", "A", "B"}, 2, {"B", "A", "B"}},
                    RingCase{"out of range", {"A"}, 1, {}}, RingCase{"empty list", {}, 0, {}}));

TEST(PlayListFile, IsWrittenWithCrLfAndReadsBack) {
    TempDir dir;
    const std::vector<std::string> ring = {"100003", "100001", "100003"};
    // Each entry gets one CR LF line, and repeats are kept.
    ASSERT_TRUE(WritePlayList(dir.Path() / "tmpId.txt", ring).ok());
    EXPECT_EQ(dir.Read("tmpId.txt"), "100003\r\n100001\r\n100003\r\n");
    EXPECT_EQ(*ReadPlayList(dir.Path() / "tmpId.txt"), ring);
    // An empty middle line is kept as an empty id, while the last line needs no line end.
    dir.Write("tmpId.txt", "1\n2\n\n3");  // an empty line in the middle is an empty id
    EXPECT_EQ(*ReadPlayList(dir.Path() / "tmpId.txt"),
              (std::vector<std::string>{"1", "2", "", "3"}));
    EXPECT_FALSE(ReadPlayList(dir.Path() / "none.txt").ok());
}

TEST(PlayListFile, RingOfAFilteredTableFollowsItsVisibleRows) {
    TempDir dir;
    dir.Write("l.txt", "id|type\r\n1|a\n2|b\n3|a\n4|a\n");
    CatalogueTable table("l.txt");
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    ASSERT_TRUE(table.SetFilter("type='a'").ok());
    // The visible rows are 1, 3 and 4, and index 1 is 3, so the ring is 3, 4, 1, 3.
    EXPECT_EQ(BuildPlayListRing(table, 1), (std::vector<std::string>{"3", "4", "1", "3"}));
}

// ---- last station ----

TEST(LastStationFile, HoldsIdAndNameInGbkWithCrLf) {
    TempDir dir;
    ASSERT_TRUE(WriteLastStation(dir.Path() / "last.kor", {"100002", "交通"}).ok());
    // The name is stored as GBK bytes, not UTF-8.
    EXPECT_EQ(dir.Read("last.kor"), "100002\r\n\xBD\xBB\xCD\xA8\r\n");
    const auto last = ReadLastStation(dir.Path() / "last.kor");
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last->id, "100002");
    EXPECT_EQ(last->name, "交通");
}

TEST(LastStationFile, ReadsLfLinesAndShortFiles) {
    TempDir dir;
    dir.Write("last.kor", "100001\n\xD6\xD0\n");
    EXPECT_EQ(ReadLastStation(dir.Path() / "last.kor")->name, "中");
    // With a single line, the id still reads and the name is empty.
    dir.Write("last.kor", "100001");
    EXPECT_EQ(ReadLastStation(dir.Path() / "last.kor")->id, "100001");
    EXPECT_EQ(ReadLastStation(dir.Path() / "last.kor")->name, "");
    const auto missing = ReadLastStation(dir.Path() / "none.kor");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("none.kor"), std::string::npos);
}

TEST(LastStationFile, ALineEndInTheNameCannotAddALine) {
    TempDir dir;
    ASSERT_TRUE(WriteLastStation(dir.Path() / "last.kor", {"1", "a\r\nb"}).ok());
    // The CR and the LF in the name each become a space, so the file stays at two lines.
    EXPECT_EQ(dir.Read("last.kor"), "1\r\na  b\r\n");
}

}  // namespace
}  // namespace korvale
