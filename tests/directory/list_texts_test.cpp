/*
 * Checks the text rows built from a Catalogue: importing the seed folder must give back each seed
 * list byte for byte, less its header line; fields lose separators and line ends while GBK trail
 * bytes survive; recommended ids with no station are dropped; and only plain names pass as
 * published file names.
 */
#include "list_texts.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "atomic_file.h"
#include "seed_import.h"

namespace korvale::directory {
namespace {

const std::filesystem::path kSeed = std::filesystem::path(KORVALE_SOURCE_DIR) / "resources/seed";

std::string SeedFile(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(kSeed / name, bytes)) << name;
    return bytes;
}

// Drops the first line, the header; with no newline find gives npos, npos + 1 wraps to 0, and the
// whole text is returned.
std::string WithoutHeader(const std::string& file) {
    return file.substr(file.find('\n') + 1);
}

TEST(ListTexts, TheSeedListsComeBackByteForByteAfterImport) {
    auto catalogue = ImportListFolder(kSeed);
    ASSERT_TRUE(catalogue) << catalogue.message();
    const auto channel = SeedFile("channel_list.txt");
    EXPECT_EQ(catalogue->stations.size(),
              static_cast<std::size_t>(std::count(channel.begin(), channel.end(), '\n')) - 1);
    EXPECT_EQ(catalogue->areas.size(), 49u);
    EXPECT_EQ(catalogue->types.size(), 7u);
    EXPECT_EQ(AreaRows(*catalogue), WithoutHeader(SeedFile("area_list.txt")));
    EXPECT_EQ(ChannelRows(*catalogue), WithoutHeader(SeedFile("channel_list.txt")));
    EXPECT_EQ(RecommendRows(*catalogue), WithoutHeader(SeedFile("recommend_list.txt")));
    EXPECT_EQ(AltListText(*catalogue), SeedFile("channel_alt.txt"));
}

TEST(ListTexts, FieldsNeverCarryASeparatorOrALineEndButKeepGbkTrailBytes) {
    Catalogue catalogue;
    // U+4E85 is 0x81 0x7C in GBK: its second byte looks like the separator.
    catalogue.stations.push_back(
        {7, "A|B\r\nC\xE4\xBA\x85", "x|y", 1, 2, "http://h/a|b", 0, 5, 0, 0, 2001});
    // The '|' characters are removed and "\r\n" becomes two spaces, while 0x7C, the GBK trail
    // byte, stays.
    EXPECT_EQ(ChannelRows(catalogue), "7|AB  C\x81\x7C|xy|1|2|http://h/ab|0|5|0|0|2001\n");
}

TEST(ListTexts, RecommendedIdsWithoutAStationAreLeftOut) {
    Catalogue catalogue;
    catalogue.stations.push_back({1, "a", "", 1, 1, "http://h/1", 0, 0, 0, 0, 2001});
    catalogue.stations.push_back({2, "b", "", 1, 1, "http://h/2", 0, 0, 0, 0, 2001});
    // 99 has no station and is left out; the rest keep the recommended order, 2 before 1, not
    // station order.
    catalogue.recommended = {2, 99, 1};
    EXPECT_EQ(RecommendRows(catalogue),
              "2|b||1|1|http://h/2|0|0|0|0|2001\n1|a||1|1|http://h/1|0|0|0|0|2001\n");
}

TEST(ListTexts, OnlyPlainNamesMayBecomePublishedFileNames) {
    const std::pair<const char*, bool> cases[] = {
        {"korvale-setup-7002.exe", true},
        {"a_b.C9", true},
        {"", false},
        {".hidden", false},
        {"../x", false},
        {"a/b", false},
        {"a b", false},
        {"名字.exe", false},
        {"..", false},
    };
    // Names with a leading dot, a path separator, a space, non-ASCII bytes or nothing at all must
    // be refused.
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(SafeFileName(name), safe) << name;
}

}  // namespace
}  // namespace korvale::directory
