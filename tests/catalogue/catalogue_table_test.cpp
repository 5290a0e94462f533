/*
 * Tests CatalogueTable, a cursor over a bar-separated list file in a folder. Open takes a snapshot
 * of the rows. First, Next and Eof walk the visible rows, and fields are read by position or
 * header name as values that carry their error. A filter expression narrows the visible rows and
 * survives Close and Open. Observers hear a reset pair around each change of the row set, and a
 * move notice when the current row changes.
 */
#include "catalogue_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace korvale {
namespace {

class Table : public testing::Test {
  protected:
    // Four rows, ids 1–4 with names A–D, and the table is opened on them before each test.
    void SetUp() override {
        dir.Write("l.txt", "id|name\r\n1|A\n2|B\n3|C\n4|D\n");
        ASSERT_TRUE(table.Open(dir.Path()).ok());
    }

    test::TempDir dir;
    CatalogueTable table{"l.txt"};
};

TEST_F(Table, OpensOnItsFirstRow) {
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RowCount(), 4u);
    EXPECT_EQ(*table.FieldByName("name"), "A");
    EXPECT_EQ(table.CurrentIndex(), std::optional<std::size_t>(0));
}

// Next past the last row sets Eof but leaves the cursor on that row, so fields still read D until
// First.
TEST_F(Table, NextPastTheLastRowSetsEndOfDataAndStaysOnIt) {
    std::vector<std::string> seen;
    for (table.First(); !table.Eof(); table.Next())
        seen.push_back(*table.FieldByPos(1));
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(*table.FieldByPos(1), "D");
    table.Next();  // once more: still there
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(*table.FieldByPos(1), "D");
    table.First();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(*table.FieldByPos(1), "A");
}

// Position 2 is past the two columns and url is not in the header; the name error mentions the
// file.
TEST_F(Table, FieldErrorsAreValues) {
    EXPECT_FALSE(table.FieldByPos(2).ok());
    EXPECT_FALSE(table.FieldByName("url").ok());
    EXPECT_NE(table.FieldByName("url").message().find("l.txt"), std::string::npos);
}

// Rewriting the file changes nothing until Open reads it again.
TEST_F(Table, IsASnapshotUntilOpenedAgain) {
    dir.Write("l.txt", "id|name\r\n9|Z\n");
    EXPECT_EQ(table.RowCount(), 4u);
    EXPECT_EQ(*table.FieldByPos(1), "A");
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    EXPECT_EQ(table.RowCount(), 1u);
    EXPECT_EQ(*table.FieldByPos(1), "Z");
}

// After Close every query acts as on zero rows: reads fail or give "", and moves report failure.
TEST_F(Table, ClosedTableBehavesAsAnEmptyOne) {
    table.Close();
    EXPECT_FALSE(table.IsOpen());
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_TRUE(table.Eof());
    table.First();
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_FALSE(table.FieldByPos(0).ok());
    EXPECT_EQ(table.FieldAt(0, 0), "");
    EXPECT_FALSE(table.CurrentIndex().has_value());
    EXPECT_FALSE(table.SetCurrentIndex(0));
    EXPECT_FALSE(table.FindFirst(0, "1"));
}

// like with % is matched without regard to case, so B and bb pass and x does not, giving 2 rows
// after reopening. FilterOff shows all 3.
TEST_F(Table, FilterIsKeptAcrossCloseAndOpenAndAppliesToTheNewRows) {
    ASSERT_TRUE(table.SetFilter("name like '%b%'").ok());
    ASSERT_EQ(table.RowCount(), 1u);
    table.Close();
    EXPECT_TRUE(table.Filtered());
    dir.Write("l.txt", "id|name\r\n1|B\n2|x\n3|bb\n");
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    EXPECT_EQ(table.RowCount(), 2u);
    EXPECT_EQ(*table.FieldByPos(0), "1");
    table.FilterOff();
    EXPECT_EQ(table.RowCount(), 3u);
}

TEST_F(Table, FilterSetWhileClosedAppliesAtTheNextOpening) {
    table.Close();
    ASSERT_TRUE(table.SetFilter("id=3").ok());
    EXPECT_EQ(table.RowCount(), 0u);
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    EXPECT_EQ(table.RowCount(), 1u);
    EXPECT_EQ(*table.FieldByPos(1), "C");
}

// Reopening with a header that lacks the filtered column fails with a message quoting the column.
// The table is still open but shows no rows until FilterOff.
TEST_F(Table, KeptFilterOnAColumnTheNewHeaderLacksShowsNothingAndSaysSo) {
    ASSERT_TRUE(table.SetFilter("name='A'").ok());
    dir.Write("l.txt", "id|title\r\n1|A\n");
    const Status status = table.Open(dir.Path());
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("\"name\""), std::string::npos);
    EXPECT_TRUE(table.IsOpen());
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_TRUE(table.Eof());
    table.FilterOff();
    EXPECT_EQ(table.RowCount(), 1u);
}

// In like, "_" is not a wildcard, so no single-digit id matches. The unquoted name=A keeps ids 1,
// 3 and 5, so index 2 is id 5. Indexes past the rows or columns give "", and a failed
// SetCurrentIndex keeps the old row.
TEST_F(Table, VisibleRowsAreAddressedByIndexUnderAFilter) {
    ASSERT_TRUE(table.SetFilter("name like '%'").ok());
    ASSERT_TRUE(table.SetFilter("id like '_'").ok());  // "_" is literal: nothing
    EXPECT_EQ(table.RowCount(), 0u);
    dir.Write("l.txt", "id|name\r\n1|A\n2|B\n3|A\n4|D\n5|A\n");
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    ASSERT_TRUE(table.SetFilter("name=A").ok());
    ASSERT_EQ(table.RowCount(), 3u);
    EXPECT_EQ(table.FieldAt(2, 0), "5");
    EXPECT_EQ(table.FieldAt(3, 0), "");
    EXPECT_EQ(table.FieldAt(0, 7), "");
    ASSERT_TRUE(table.SetCurrentIndex(1));
    EXPECT_EQ(*table.FieldByPos(0), "3");
    EXPECT_EQ(table.CurrentIndex(), std::optional<std::size_t>(1));
    EXPECT_FALSE(table.SetCurrentIndex(3));
    EXPECT_EQ(table.CurrentIndex(), std::optional<std::size_t>(1));
}

// Moving to a row by index clears the end-of-data state left by the walk.
TEST_F(Table, SettingTheCurrentRowClearsEndOfData) {
    for (table.First(); !table.Eof(); table.Next()) {
    }
    ASSERT_TRUE(table.SetCurrentIndex(2));
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(*table.FieldByPos(1), "C");
}

// A failed FindFirst walks like Next and leaves the cursor on the last row with Eof set.
TEST_F(Table, FindFirstStopsOnTheMatchOrEndsAsAWalkWould) {
    EXPECT_TRUE(table.FindFirst(0, "3"));
    EXPECT_EQ(*table.FieldByPos(1), "C");
    EXPECT_FALSE(table.Eof());
    EXPECT_FALSE(table.FindFirst(0, "33"));
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(*table.FieldByPos(1), "D");
}

class RecordingObserver final : public TableObserver {
  public:
    void RowsAboutToReset() override { events += "<"; }
    void RowsReset() override { events += ">"; }
    void CurrentRowMoved() override { events += "m"; }
    std::string events;
};

// SetFilter gives "<>" and FilterOff "<>". Next moves to index 1 for "m", so SetCurrentIndex(1) is
// silent. First gives "m", and Close and Open give "<>" each.
TEST_F(Table, ObserverHearsResetsAroundEveryChangeOfRowsAndEachMove) {
    RecordingObserver observer;
    table.AddObserver(&observer);
    ASSERT_TRUE(table.SetFilter("id=1").ok());
    table.FilterOff();
    table.Next();
    table.SetCurrentIndex(1);  // already there: no move
    table.First();
    table.Close();
    ASSERT_TRUE(table.Open(dir.Path()).ok());
    EXPECT_EQ(observer.events, "<><>mm<><>");
    table.RemoveObserver(&observer);
}

}  // namespace
}  // namespace korvale
