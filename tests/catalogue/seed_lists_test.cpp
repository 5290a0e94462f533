// The seed lists shipped with the program, read through the table layer.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "alt_addresses.h"
#include "catalogue_table.h"
#include "filter.h"

namespace korvale {
namespace {

// The tests read the seed files where they sit in the source folder named by KORVALE_SOURCE_DIR,
// so they check exactly the files that ship.
const std::filesystem::path kSeedFolder =
    std::filesystem::path(KORVALE_SOURCE_DIR) / "resources" / "seed";

TEST(SeedLists, StationListReadsCleanlyAsElevenColumnsARowALine) {
    CatalogueTable stations("channel_list.txt");
    const Status status = stations.Open(kSeedFolder);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(stations.ColumnCount(), 11u);
    std::ifstream file(kSeedFolder / "channel_list.txt", std::ios::binary);
    // Counting raw '\n' bytes gives the header line plus one per data row. RowCount() + 1 matching
    // it means no line was dropped or merged into another.
    const auto lines = std::count(std::istreambuf_iterator<char>(file), {}, '\n');
    EXPECT_EQ(stations.RowCount() + 1, static_cast<std::size_t>(lines));
    EXPECT_TRUE(stations.Notes().Clean()) << stations.Notes().Describe();
    for (std::size_t row = 0; row < stations.RowCount(); ++row) {
        // Column 10 is the last field, so a CR left over from a CR LF ending would show up here.
        EXPECT_EQ(stations.FieldAt(row, 10).find('\r'), std::string::npos) << row;
        EXPECT_FALSE(stations.FieldAt(row, 0).empty()) << row;
        EXPECT_FALSE(stations.FieldAt(row, 5).empty()) << row;
    }
    // Stations without an English name keep their later fields in place.
    ASSERT_TRUE(stations.SetFilter("name_en=''").ok());
    for (std::size_t row = 0; row < stations.RowCount(); ++row) {
        EXPECT_NE(stations.FieldAt(row, 5).find("://"), std::string::npos) << row;
    }
}

TEST(SeedLists, RecommendedListIsTheFirstTwentyStations) {
    CatalogueTable stations("channel_list.txt");
    CatalogueTable recommended("recommend_list.txt");
    ASSERT_TRUE(stations.Open(kSeedFolder).ok());
    ASSERT_TRUE(recommended.Open(kSeedFolder).ok());
    ASSERT_EQ(recommended.RowCount(), 20u);
    for (std::size_t row = 0; row < 20; ++row) {
        for (std::size_t column = 0; column < 11; ++column) {
            // All 11 columns of each of the first 20 rows must match the station list field for
            // field.
            EXPECT_EQ(recommended.FieldAt(row, column), stations.FieldAt(row, column));
        }
    }
}

TEST(SeedLists, AlternativeListReadsCleanlyWithEveryRowKept) {
    const auto list = LoadAltList(kSeedFolder / "channel_alt.txt");
    ASSERT_TRUE(list.ok()) << list.message();
    EXPECT_TRUE(list->notes.Clean()) << list->notes.Describe();
    std::size_t addresses = 0;
    for (const auto& [id, urls] : list->addresses)
        addresses += urls.size();
    std::ifstream file(kSeedFolder / "channel_alt.txt", std::ios::binary);
    const auto lines = std::count(std::istreambuf_iterator<char>(file), {}, '\n');
    // Each alternative address sits on its own line after the header, so the total plus one must
    // equal the newline count.
    EXPECT_EQ(addresses + 1, static_cast<std::size_t>(lines));

    CatalogueTable stations("channel_list.txt");
    ASSERT_TRUE(stations.Open(kSeedFolder).ok());
    for (const auto& [id, urls] : list->addresses) {
        // Each id with alternatives has to match exactly one station row, so no alternative hangs
        // off an unknown or repeated station.
        ASSERT_TRUE(stations.SetFilter("id='" + id + "'").ok());
        EXPECT_EQ(stations.RowCount(), 1u) << id;
    }
}

TEST(SeedLists, AreaTreeHas36TopLevelAreasAnd13Countries) {
    CatalogueTable areas("area_list.txt");
    ASSERT_TRUE(areas.Open(kSeedFolder).ok());
    EXPECT_EQ(areas.RowCount(), 49u);
    EXPECT_TRUE(areas.Notes().Clean()) << areas.Notes().Describe();
    ASSERT_TRUE(areas.SetFilter("parent=0").ok());
    // 36 top-level areas plus 13 under 2036 make the 49 rows, so every area is either top level or
    // directly under 2036.
    EXPECT_EQ(areas.RowCount(), 36u);
    ASSERT_TRUE(areas.SetFilter("parent='2036'").ok());
    EXPECT_EQ(areas.RowCount(), 13u);
    ASSERT_TRUE(areas.SetFilter("id='2034'").ok());
    // With the filter leaving area 2034, positions 1 and 2 are read from that row.
    EXPECT_EQ(*areas.FieldByPos(1), "香港");
    EXPECT_EQ(*areas.FieldByPos(2), "Hongkong");
}

}  // namespace
}  // namespace korvale
