#include "seed.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "atomic_file.h"
#include "startup.h"
#include "temp_dir.h"

namespace korvale {
namespace {

std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(KORVALE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* const kCatalogueFiles[] = {"channel_list.txt", "area_list.txt", "favor_list.txt",
                                       "recommend_list.txt", "type_list.txt"};

TEST(SeedCatalogue, WritesEveryFileOfAnEmptyFolderByteForByte) {
    test::TempDir dir;
    ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
    EXPECT_EQ(dir.Read("channel_list.txt"), SourceFile("resources/seed/channel_list.txt"));
    EXPECT_EQ(dir.Read("area_list.txt"), SourceFile("resources/seed/area_list.txt"));
    EXPECT_EQ(dir.Read("recommend_list.txt"), SourceFile("resources/seed/recommend_list.txt"));
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n");
    const auto types = dir.Read("type_list.txt");
    EXPECT_EQ(types.size(), 122u);
    EXPECT_EQ(types, kTypeListSeed);
    EXPECT_NE(types.find("2|\xbd\xbb\xcd\xa8|Tranffic\r\n"), std::string::npos);
    EXPECT_TRUE(types.ends_with("6|\xc7\xfa\xd2\xd5|quyi\r\n7|\xd0\xc2\xce\xc5|News\r\n"));
}

TEST(SeedCatalogue, NeverTouchesExistingFilesEvenEmptyOnes) {
    test::TempDir dir;
    for (const char* file : kCatalogueFiles)
        dir.Write(file, "");
    dir.Write("channel_list.txt", "mine");
    ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
    EXPECT_EQ(dir.Read("channel_list.txt"), "mine");
    EXPECT_EQ(dir.Read("favor_list.txt"), "");
    EXPECT_EQ(dir.Read("type_list.txt"), "");
}

TEST(SeedCatalogue, WritesOnlyTheMissingFavourites) {
    test::TempDir dir;
    for (const char* file : kCatalogueFiles)
        dir.Write(file, "x");
    std::filesystem::remove(dir.Path() / "favor_list.txt");
    ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n");
    EXPECT_EQ(dir.Read("area_list.txt"), "x");
}

TEST(SeedCatalogue, StopsAtAFixedTextThatCannotBeWritten) {
    test::TempDir dir;
    // A disk that refuses the favourites: the steps after it (recommended,
    // types) must not run.
    auto refuseFavourites = [](const std::filesystem::path& file, std::string_view bytes) {
        if (file.filename() == "favor_list.txt")
            return Status::Error("disk full");
        return WriteFileAtomically(file, bytes);
    };
    const Status seeded = SeedCatalogue(dir.Slashed(), refuseFavourites);
    EXPECT_FALSE(seeded.ok());
    EXPECT_TRUE(dir.Exists("channel_list.txt"));
    EXPECT_TRUE(dir.Exists("area_list.txt"));
    EXPECT_FALSE(dir.Exists("recommend_list.txt"));
    EXPECT_FALSE(dir.Exists("type_list.txt"));
}

TEST(SeedCatalogue, AddsTheAlternativeListOnFirstStartAndAfterAnUpdate) {
    // A data folder of a version that knew only the five lists gains the
    // alternative list and keeps its own lists as they are.
    test::TempDir dir;
    for (const char* file : kCatalogueFiles)
        dir.Write(file, "mine");
    ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
    EXPECT_EQ(dir.Read("channel_alt.txt"), SourceFile("resources/seed/channel_alt.txt"));
    for (const char* file : kCatalogueFiles)
        EXPECT_EQ(dir.Read(file), "mine") << file;

    test::TempDir fresh;
    ASSERT_TRUE(SeedCatalogue(fresh.Slashed()).ok());
    EXPECT_EQ(fresh.Read("channel_alt.txt"), SourceFile("resources/seed/channel_alt.txt"));
}

TEST(SeedCatalogue, NeverTouchesAnExistingAlternativeList) {
    for (const std::string kept : {"", "id|url\r\n100001|http://moved.example/live\n", "garbage"}) {
        test::TempDir dir;
        dir.Write("channel_alt.txt", kept);
        ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
        EXPECT_EQ(dir.Read("channel_alt.txt"), kept);
    }
}

TEST(SeedCatalogue, ReportsAMissingFolder) {
    test::TempDir dir;
    EXPECT_FALSE(SeedCatalogue(dir.Slashed() + "absent/").ok());
}

TEST(ExtractSeed, FindsResourcesWithoutRegardToLetterCase) {
    test::TempDir dir;
    const auto target = (dir.Path() / "out.txt").string();
    EXPECT_TRUE(ExtractSeed("c", "channel_list", target));
    EXPECT_EQ(dir.Read("out.txt"), SourceFile("resources/seed/channel_list.txt"));
    EXPECT_TRUE(ExtractSeed("b", "Area_List", target));
    EXPECT_EQ(dir.Read("out.txt"), SourceFile("resources/seed/area_list.txt"));
    EXPECT_TRUE(ExtractSeed("A", "RECOMMEND_LIST", target));
    EXPECT_TRUE(ExtractSeed("d", "channel_alt", target));
    EXPECT_EQ(dir.Read("out.txt"), SourceFile("resources/seed/channel_alt.txt"));
    EXPECT_FALSE(ExtractSeed("A", "CHANNEL_LIST", target));  // name and type must both match
    EXPECT_FALSE(ExtractSeed("Z", "AREA_LIST", target));
    EXPECT_FALSE(ExtractSeed("C", "CHANNEL_LIST", dir.Slashed() + "no/such/folder.txt"));
}

TEST(PrepareDataFolder, CreatesTheMissingFolderAndSeedsIt) {
    test::TempDir dir;
    setenv("XDG_DATA_HOME", (dir.Path() / "deep" / "share").c_str(), 1);
    auto dataDir = PrepareDataFolder();
    ASSERT_TRUE(dataDir.ok()) << dataDir.message();
    EXPECT_EQ(*dataDir, (dir.Path() / "deep/share/korvale/kor/").string());
    EXPECT_TRUE(std::filesystem::exists(*dataDir + "type_list.txt"));
}

TEST(PrepareDataFolder, NamesTheFolderItCannotCreate) {
    test::TempDir dir;
    dir.Write("blocker", "a file where a folder should be");
    setenv("XDG_DATA_HOME", (dir.Path() / "blocker").c_str(), 1);
    auto dataDir = PrepareDataFolder();
    ASSERT_FALSE(dataDir.ok());
    const std::string folder = (dir.Path() / "blocker/korvale/kor/").string();
    EXPECT_NE(dataDir.message().find(folder), std::string::npos) << dataDir.message();
}

}  // namespace
}  // namespace korvale
