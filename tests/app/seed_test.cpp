/*
 * Tests how the data folder gets its catalogue lists. SeedCatalogue writes each missing list from
 * the built-in resources, or the type list from kTypeListSeed. It leaves any existing file as it
 * is, and it stops at the first write that fails, returning a Status with a message and an error
 * number. Injected write callbacks stand in for a failing disk, and every other file is passed to
 * WriteFileAtomically. PrepareDataFolder is driven through XDG_DATA_HOME: it creates
 * <base>/korvale/kor/, removes stale temporary files, and moves damaged lists to .damaged copies
 * before reseeding them with one notice each. ExtractSeed is checked for resource lookup by type
 * and name.
 */
#include "seed.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomic_file.h"
#include "small_disk.h"
#include "startup.h"
#include "temp_dir.h"

namespace korvale {
namespace {

// Reads a source-tree file in binary mode so CRLF line ends survive, which lets seeded output be
// compared byte for byte against the resource it came from.
std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(KORVALE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The five lists a data folder holds besides channel_alt.txt; leaving channel_alt.txt out lets
// tests check that it is added next to them.
const char* const kCatalogueFiles[] = {"channel_list.txt", "area_list.txt", "favor_list.txt",
                                       "recommend_list.txt", "type_list.txt"};

// On an empty folder, channel, area and recommended lists are copied from the resources.
// Favourites get a fixed header and a single 0 row, and types are the embedded kTypeListSeed text.
TEST(SeedCatalogue, WritesEveryFileOfAnEmptyFolderByteForByte) {
    test::TempDir dir;
    ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
    EXPECT_EQ(dir.Read("channel_list.txt"), SourceFile("resources/seed/channel_list.txt"));
    EXPECT_EQ(dir.Read("area_list.txt"), SourceFile("resources/seed/area_list.txt"));
    EXPECT_EQ(dir.Read("recommend_list.txt"), SourceFile("resources/seed/recommend_list.txt"));
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n");
    const auto types = dir.Read("type_list.txt");
    // The exact size pins the embedded type text, so an edit to kTypeListSeed shows up here as
    // well as in the equality below.
    EXPECT_EQ(types.size(), 122u);
    EXPECT_EQ(types, kTypeListSeed);
    // Spot checks a middle row and the final two rows for the id|name|name_en layout with CRLF
    // ends.
    EXPECT_NE(types.find("2|\xbd\xbb\xcd\xa8|Tranffic\r\n"), std::string::npos);
    EXPECT_TRUE(types.ends_with("6|\xc7\xfa\xd2\xd5|quyi\r\n7|\xd0\xc2\xce\xc5|News\r\n"));
}

// Existence alone decides: an empty file counts as present and is not reseeded.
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

// Only favor_list.txt is missing, so only it is written and the others keep their "x".
TEST(SeedCatalogue, WritesOnlyTheMissingFavourites) {
    test::TempDir dir;
    for (const char* file : kCatalogueFiles)
        dir.Write(file, "x");
    std::filesystem::remove(dir.Path() / "favor_list.txt");
    ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
    EXPECT_EQ(dir.Read("favor_list.txt"), "id\r\n0\r\n");
    EXPECT_EQ(dir.Read("area_list.txt"), "x");
}

// The Exists checks below show the write order: channel and area come before favourites, and
// recommended and types come after.
TEST(SeedCatalogue, StopsAtAFixedTextThatCannotBeWritten) {
    test::TempDir dir;
    // A disk that refuses the favourites: the steps after it (recommended,
    // types) must not run.
    auto refuseFavourites = [](const std::filesystem::path& file, std::string_view bytes) {
        if (file.filename() == "favor_list.txt")
            return Status::Error("disk full");
        return WriteFileAtomically(file, bytes);
    };
    // The callback fails only for favourites and hands every other file to the normal atomic
    // write, so the returned Status comes from that single refusal.
    const Status seeded = SeedCatalogue(dir.Slashed(), refuseFavourites);
    EXPECT_FALSE(seeded.ok());
    EXPECT_TRUE(dir.Exists("channel_list.txt"));
    EXPECT_TRUE(dir.Exists("area_list.txt"));
    EXPECT_FALSE(dir.Exists("recommend_list.txt"));
    EXPECT_FALSE(dir.Exists("type_list.txt"));
}

// A folder holding the five lists but no channel_alt.txt gains that file, and the five lists are
// left byte for byte.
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
    // Empty, well-formed and garbage contents are all kept, so SeedCatalogue only checks whether
    // the file exists.
    for (const std::string kept : {"", "id|url\r\n100001|http://moved.example/live\n", "garbage"}) {
        test::TempDir dir;
        dir.Write("channel_alt.txt", kept);
        ASSERT_TRUE(SeedCatalogue(dir.Slashed()).ok());
        EXPECT_EQ(dir.Read("channel_alt.txt"), kept);
    }
}

// Slashed() ends in a separator, so appending "absent/" names a folder that does not exist and
// seeding must fail rather than create it.
TEST(SeedCatalogue, ReportsAMissingFolder) {
    test::TempDir dir;
    EXPECT_FALSE(SeedCatalogue(dir.Slashed() + "absent/").ok());
}

// ExtractSeed(type, name, target) succeeds only when a resource matches both type and name,
// ignoring case. Here c is the channel list, b the area list, A the recommended list and d the
// alternative list. A target inside a missing folder fails.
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

// XDG_DATA_HOME points two levels below an existing folder, so every missing level must be
// created. The returned path ends with a slash so file names can be appended directly.
TEST(PrepareDataFolder, CreatesTheMissingFolderAndSeedsIt) {
    test::TempDir dir;
    setenv("XDG_DATA_HOME", (dir.Path() / "deep" / "share").c_str(), 1);
    auto dataDir = PrepareDataFolder();
    ASSERT_TRUE(dataDir.ok()) << dataDir.message();
    EXPECT_EQ(*dataDir, (dir.Path() / "deep/share/korvale/kor/").string());
    EXPECT_TRUE(std::filesystem::exists(*dataDir + "type_list.txt"));
}

// A regular file sits where the base folder should be, so creating korvale/kor under it fails, and
// the message must name the folder it tried to create.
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

namespace korvale {
namespace {

namespace fs = std::filesystem;

// Points the data folder rule at `base` for one test.
class DataFolderBase {
  public:
    // Saves the current value before overriding it so the destructor can put it back.
    explicit DataFolderBase(const fs::path& base) {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            old_ = old;
        setenv("XDG_DATA_HOME", base.c_str(), 1);
    }
    // Copying is deleted because each copy would restore the variable again in its destructor.
    DataFolderBase(const DataFolderBase&) = delete;
    DataFolderBase& operator=(const DataFolderBase&) = delete;
    ~DataFolderBase() {
        if (old_)
            setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

  private:
    // Empty when the variable was unset, so the destructor unsets it instead of setting an empty
    // value.
    std::optional<std::string> old_;
};

// SystemError carries the errno, and SeedCatalogue keeps it in errorNumber. ENOSPC gets one
// message prefix that names only the folder, and EACCES gets another that names the refused file.
// channel_list.txt is written first, so nothing after it may exist.
TEST(SeedCatalogue, AListThatCannotBeWrittenStopsTheSeedingAndSaysWhich) {
    struct Case {
        int error;
        const char* shownStart;
        bool namesFile;
    };
    const Case cases[] = {{ENOSPC, "磁盘空间不足：", false}, {EACCES, "无法写入数据文件：", true}};
    for (const auto& c : cases) {
        test::TempDir dir;
        auto refuseStations = [&c](const fs::path& file, std::string_view bytes) {
            if (file.filename() == "channel_list.txt")
                return Status::SystemError("cannot write " + file.string(), c.error);
            return WriteFileAtomically(file, bytes);
        };
        const Status seeded = SeedCatalogue(dir.Slashed(), refuseStations);
        ASSERT_FALSE(seeded.ok());
        EXPECT_TRUE(seeded.message().starts_with(c.shownStart)) << seeded.message();
        EXPECT_NE(
            seeded.message().find(c.namesFile ? dir.Slashed() + "channel_list.txt" : dir.Slashed()),
            std::string::npos)
            << seeded.message();
        EXPECT_EQ(seeded.errorNumber(), c.error);
        // Nothing after it is written to fail later with a misleading error.
        EXPECT_FALSE(dir.Exists("area_list.txt"));
    }
}

// Files ending in .tmp plus digits after a list name are leftovers of interrupted atomic writes
// and are removed. Other names, including a bare .tmp file, are kept.
TEST(PrepareDataFolder, RemovesOnlyLeftoverTemporaryFilesOfInterruptedWrites) {
    test::TempDir dir;
    DataFolderBase base(dir.Path());
    const fs::path folder = dir.Path() / "korvale" / "kor";
    fs::create_directories(folder);
    // Five minutes in the past marks these files as leftovers rather than writes still in
    // progress.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const char* name :
         {"favor_list.txt.tmp123456", "channel_list.txt.tmp9", "my notes.txt", "x.tmp"}) {
        std::ofstream(folder / name) << "left";
        fs::last_write_time(folder / name, old);
    }
    // Written with the current time, this one stands for a write still under way and must survive.
    std::ofstream(folder / "last.kor.tmp000001") << "a write under way";

    std::vector<std::string> notices;
    ASSERT_TRUE(PrepareDataFolder(notices).ok());
    EXPECT_FALSE(fs::exists(folder / "favor_list.txt.tmp123456"));
    EXPECT_FALSE(fs::exists(folder / "channel_list.txt.tmp9"));
    EXPECT_TRUE(fs::exists(folder / "my notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "x.tmp"));
    EXPECT_TRUE(fs::exists(folder / "last.kor.tmp000001"));
    // Removing leftovers is not reported, so the notices stay empty.
    EXPECT_TRUE(notices.empty());
}

// Each case writes one list with content that PrepareDataFolder treats as damaged. That content
// must end up byte for byte in a .damaged copy, the list must be replaced by its seed, and one
// notice must name both paths.
TEST(PrepareDataFolder, MovesDamagedListsAsideAndSeedsThemWithOneNoticeEach) {
    struct Case {
        const char* file;
        const char* seed;  // the seed's source, empty for the type list
        std::string damaged;
    };
    // The length is given because of the embedded NUL; without it the string would stop at the
    // third byte.
    const std::string garbage("\xff\xfe\x00garbage|\r\n\x81", 13);
    const Case cases[] = {
        {"channel_list.txt", "resources/seed/channel_list.txt", ""},
        {"channel_list.txt", "resources/seed/channel_list.txt",
         "100001|CNR|State|4|1|u|0|9|0|0|1\n"},
        {"recommend_list.txt", "resources/seed/recommend_list.txt", garbage},
        {"area_list.txt", "resources/seed/area_list.txt", "id|name\r\n2001|x\n"},
        {"type_list.txt", "", "id|name|name_en\r\n"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        DataFolderBase base(dir.Path());
        const fs::path folder = dir.Path() / "korvale" / "kor";
        fs::create_directories(folder);
        std::ofstream(folder / c.file, std::ios::binary) << c.damaged;

        std::vector<std::string> notices;
        ASSERT_TRUE(PrepareDataFolder(notices).ok()) << c.file;
        std::string seeded;
        ASSERT_TRUE(ReadWholeFile(folder / c.file, seeded));
        EXPECT_EQ(seeded, *c.seed ? SourceFile(c.seed) : std::string(kTypeListSeed)) << c.file;
        // replace_extension turns channel_list.txt into channel_list.damaged, the name the kept
        // copy must have.
        auto keptName = fs::path(c.file).replace_extension(".damaged");
        std::string kept;
        ASSERT_TRUE(ReadWholeFile(folder / keptName, kept)) << keptName;
        EXPECT_EQ(kept, c.damaged);
        ASSERT_EQ(notices.size(), 1u) << c.file;
        EXPECT_NE(notices[0].find((folder / c.file).string()), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find((folder / keptName).string()), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("已损坏"), std::string::npos) << notices[0];

        // The next start finds everything sound and says nothing.
        ASSERT_TRUE(PrepareDataFolder(notices).ok());
        EXPECT_TRUE(notices.empty()) << c.file;
    }
}

// The whole message is checked: the fixed prefix followed by the folder path with its trailing
// slash.
TEST(PrepareDataFolder, SaysInChineseWhichFolderItCannotCreate) {
    test::TempDir dir;
    dir.Write("blocker", "a file where a folder should be");
    DataFolderBase base(dir.Path() / "blocker");
    auto dataDir = PrepareDataFolder();
    ASSERT_FALSE(dataDir.ok());
    EXPECT_EQ(dataDir.message(),
              "无法创建数据文件夹：" + (dir.Path() / "blocker/korvale/kor/").string());
}

// Runs on a 32 KiB file system, too small for the seeded lists. The lambda returns either
// "started" or the error message, plus "|" and the mount path; an empty result means no disk could
// be mounted.
TEST(PrepareDataFolder, AFirstStartOnAFullDiskSaysSoWithTheFolder) {
    const auto report = test::RunOnSmallDisk(32 * 1024, [](const fs::path& disk) {
        setenv("XDG_DATA_HOME", disk.c_str(), 1);
        auto dataDir = PrepareDataFolder();
        return (dataDir.ok() ? std::string("started") : dataDir.message()) + "|" + disk.string();
    });
    if (!report)
        GTEST_SKIP() << "no small disk can be mounted here";
    // The mount path is taken from after the last '|', because it is only known inside the
    // callback.
    const auto disk = report->substr(report->rfind('|') + 1);
    // The disk-full prefix must be followed by the data folder on that disk, with its trailing
    // slash.
    EXPECT_EQ(*report, "磁盘空间不足：" + disk + "/korvale/kor/|" + disk);
}

}  // namespace
}  // namespace korvale
