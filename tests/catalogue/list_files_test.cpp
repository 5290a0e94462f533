/*
 * Tests CatalogueTable and ListData on bar-separated catalogue files written as GBK into a
 * temporary folder. Each test writes a file, opens a table on the folder by file name, and reads
 * fields by row and column, by name, or at the row FindFirst lands on. The cases cover mixed line
 * ends, blank, short and long rows, bytes that are not GBK, and a bar hidden as a trail byte. They
 * also cover header mistakes, empty, missing and folder-shaped files, and how much memory ListData
 * takes for a large list. The table's Notes record what was repaired while reading.
 */
#include <string>

#include <gtest/gtest.h>

#include "catalogue_files.h"
#include "catalogue_table.h"
#include "gbk_text.h"
#include "list_data.h"
#include "sample_catalogue.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using test::TempDir;
using test::WriteGbk;

// Holds the table in a unique_ptr member, so the reference OpenWith returns stays valid for the
// rest of the test.
class ListFile : public testing::Test {
  protected:
    // Opens `name` after writing `utf8` to it as GBK.
    CatalogueTable& OpenWith(const std::string& name, std::string_view utf8) {
        WriteGbk(dir, name, utf8);
        // The table gets only the file name; Open is given the folder.
        table_ = std::make_unique<CatalogueTable>(name);
        const Status status = table_->Open(dir.Path());
        // A failed open is reported but the reference is still returned, so the later checks run
        // and show the status message.
        EXPECT_TRUE(status.ok()) << status.message();
        return *table_;
    }

    TempDir dir;
    std::unique_ptr<CatalogueTable> table_;
};

TEST_F(ListFile, StationListWithLfRowsAndCrLfHeaderReadsAsHeaderPlusRows) {
    auto& table = OpenWith("channel_list.txt", test::StationListUtf8());
    EXPECT_EQ(table.ColumnCount(), 11u);
    // Index 10 is the eleventh and last column, where a CR from the header's CR LF would otherwise
    // remain.
    EXPECT_EQ(table.ColumnNames()[10], "dyn_area");  // no CR left on the header's last name
    ASSERT_EQ(table.RowCount(), 5u);                 // no empty row from the final LF
    EXPECT_EQ(table.FieldAt(0, 10), "2001");
    EXPECT_EQ(table.FieldAt(4, 10), "1002");
    EXPECT_EQ(table.FieldAt(1, 1), "北京交通广播");
    EXPECT_TRUE(table.Notes().Clean());
}

TEST_F(ListFile, CrLfRowsLeaveNoCrInTheLastField) {
    auto& table = OpenWith("area_list.txt",
                           "id|name|name_en|parent\r\n2001|中央|State|0\r\n"
                           "1002|美国|America|2036\r\n");
    ASSERT_EQ(table.RowCount(), 2u);
    EXPECT_EQ(table.FieldAt(0, 3), "0");
    EXPECT_EQ(table.FieldAt(1, 3), "2036");
    EXPECT_EQ(*table.FieldByName("parent"), "0");
}

TEST_F(ListFile, EmptyEnglishNameIsAnEmptyThirdFieldOfElevenColumns) {
    auto& table = OpenWith("channel_list.txt", test::StationListUtf8());
    // After FindFirst, FieldByPos and FieldByName read the row it found.
    ASSERT_TRUE(table.FindFirst(0, "100004"));
    EXPECT_EQ(*table.FieldByPos(1), "维吾尔语文艺广播");
    EXPECT_EQ(*table.FieldByPos(2), "");
    EXPECT_EQ(*table.FieldByName("url"), "http://s.example/4.mp3");
    EXPECT_EQ(*table.FieldByPos(10), "2011");
}

TEST_F(ListFile, TypeListKeepsItsSpellingsExactly) {
    auto& table = OpenWith("type_list.txt", test::TypeListUtf8());
    ASSERT_EQ(table.RowCount(), 7u);
    EXPECT_EQ(table.FieldAt(1, 2), "Tranffic");
    EXPECT_EQ(table.FieldAt(5, 2), "quyi");
    EXPECT_EQ(table.FieldAt(5, 1), "曲艺");
}

TEST_F(ListFile, BytesThatAreNotGbkBecomeReplacementsAndTheRowStays) {
    // Written raw, not through WriteGbk, so the 0xFF and the lone 0xA1 reach the table unchanged.
    dir.Write("channel_list.txt",
              "id|name|url\r\n1|\xD6\xD0\xFF\xB9\xFA|http://a\n2|ok|http://b\n3|\xA1|http://c\n");
    CatalogueTable table("channel_list.txt");
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    ASSERT_EQ(table.RowCount(), 3u);
    EXPECT_EQ(table.FieldAt(0, 1), "中\xEF\xBF\xBD国");
    EXPECT_EQ(table.FieldAt(0, 2), "http://a");
    // A stray lead byte before "|" does not swallow the separator.
    EXPECT_EQ(table.FieldAt(2, 1), "\xEF\xBF\xBD");
    EXPECT_EQ(table.FieldAt(2, 2), "http://c");
    // One replacement for each bad spot: the 0xFF in row 1 and the stray lead byte in row 3.
    EXPECT_EQ(table.Notes().replacedBytes, 2u);
    EXPECT_FALSE(table.Notes().Describe().empty());
}

TEST_F(ListFile, AGbkCharacterWithABarAsTrailByteIsNoSeparator) {
    // 0x81 followed by 0x7C, the bar byte, is one GBK character, so the row still splits into
    // three fields.
    dir.Write("list.txt", "id|name|url\r\n1|\x81\x7C\xD6\xD0|http://a\n");
    CatalogueTable table("list.txt");
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    EXPECT_EQ(table.FieldAt(0, 1), "亅中");
    EXPECT_EQ(table.FieldAt(0, 2), "http://a");
    EXPECT_TRUE(table.Notes().Clean());
}

TEST_F(ListFile, EmptyLastLineAndBlankLinesGiveNoRows) {
    // Blank lines with CR LF or LF add no rows, and the unterminated last line is still row 3.
    auto& table = OpenWith("l.txt", "id|name\r\n1|a\r\n\r\n2|b\n\n\n3|c");  // no final line end
    ASSERT_EQ(table.RowCount(), 3u);
    EXPECT_EQ(table.FieldAt(2, 0), "3");
    EXPECT_EQ(table.FieldAt(2, 1), "c");
}

TEST_F(ListFile, ShortRowsArePaddedAndLongRowsKeepTheirFirstFields) {
    // Rows 1 and 2 are short, row 3 has two extra fields, and row 4 has exactly three empty-ended
    // fields.
    auto& table = OpenWith("l.txt", "id|name|parent\r\n1|a\n2\n3|c|0|extra|more\n4||\n");
    ASSERT_EQ(table.RowCount(), 4u);
    EXPECT_EQ(table.FieldAt(0, 1), "a");
    EXPECT_EQ(table.FieldAt(0, 2), "");
    EXPECT_EQ(table.FieldAt(1, 0), "2");
    EXPECT_EQ(table.FieldAt(1, 1), "");
    EXPECT_EQ(table.FieldAt(2, 2), "0");  // not "0|extra|more"
    EXPECT_EQ(table.FieldAt(3, 1), "");
    EXPECT_EQ(table.FieldAt(3, 2), "");
    EXPECT_EQ(table.Notes().shortRows, 2u);
    EXPECT_EQ(table.Notes().firstShortLine, 2u);
    EXPECT_EQ(table.Notes().longRows, 1u);
    EXPECT_EQ(table.Notes().firstLongLine, 4u);
    EXPECT_EQ(table.Notes().Describe(),
              "2 row(s) with missing fields, padded (first at line 2); "
              "1 row(s) with extra fields, dropped (first at line 4)");
}

TEST_F(ListFile, WrongHeaderMakesNamedAccessAnErrorButPositionsStillRead) {
    // The header capitalises ID and misspells name, so ID still resolves and name does not.
    auto& table = OpenWith("area_list.txt", "ID|nmae|name_en|parent\r\n2001|中央|State|0\n");
    EXPECT_EQ(*table.FieldByPos(1), "中央");
    EXPECT_EQ(*table.FieldByName("id"), "2001");  // column names ignore ASCII case
    const auto byName = table.FieldByName("name");
    ASSERT_FALSE(byName.ok());
    EXPECT_NE(byName.message().find("\"name\""), std::string::npos);
    const Status filter = table.SetFilter("name like '%a%'");
    ASSERT_FALSE(filter.ok());
    EXPECT_NE(filter.message().find("area_list.txt"), std::string::npos);
    // The table is still unfiltered after SetFilter failed, so its one row remains.
    EXPECT_EQ(table.RowCount(), 1u);  // the failed filter changed nothing
}

TEST_F(ListFile, EmptyFileOpensAsATableWithoutColumnsOrRows) {
    dir.Write("channel_list.txt", "");
    CatalogueTable table("channel_list.txt");
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    EXPECT_TRUE(table.IsOpen());
    EXPECT_EQ(table.ColumnCount(), 0u);
    EXPECT_EQ(table.RowCount(), 0u);
    // Eof is true on an open table with no rows, as it is on a table that failed to open.
    EXPECT_TRUE(table.Eof());
    EXPECT_FALSE(table.FieldByName("id").ok());
    EXPECT_FALSE(table.FieldByPos(0).ok());
}

TEST_F(ListFile, HeaderOnlyFileHasColumnsAndNoRows) {
    auto& table = OpenWith("favor_list.txt", "id\r\n");
    EXPECT_EQ(table.ColumnCount(), 1u);
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_TRUE(table.Eof());
}

TEST_F(ListFile, MissingFileIsAnOpenErrorNamingTheFile) {
    CatalogueTable table("recommend_list.txt");
    const Status status = table.Open(dir.Path());
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find((dir.Path() / "recommend_list.txt").string()),
              std::string::npos);
    EXPECT_FALSE(table.IsOpen());
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_TRUE(table.Eof());
}

TEST_F(ListFile, AFolderInPlaceOfTheFileIsAnOpenError) {
    // A folder with the list's name exists where the file should be.
    std::filesystem::create_directory(dir.Path() / "area_list.txt");
    CatalogueTable table("area_list.txt");
    const Status status = table.Open(dir.Path());
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("area_list.txt"), std::string::npos);
}

TEST(ListDataMemory, StaysWellBelowThreeTimesTheFileSize) {
    std::string gbk = Utf8ToGbk(test::StationListUtf8());
    // Takes everything after the header's first line end, so 2000 appends give 2001 copies of the
    // five rows.
    const std::string rows = gbk.substr(gbk.find('\n') + 1);
    for (int i = 0; i < 2000; ++i)
        gbk += rows;
    const ListData data = ListData::FromGbk(gbk);
    EXPECT_EQ(data.RowCount(), 5u * 2001u);
    // MemoryBytes must stay at or below three times the GBK input's size.
    EXPECT_LE(data.MemoryBytes(), 3 * gbk.size());
}

}  // namespace
}  // namespace korvale
